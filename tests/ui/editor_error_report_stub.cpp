// Stands in for the application's error report where the program's own is not built in:
// it hands every report, as the box would word it, to the test's sink.
#include "ui/ErrorReport.h"

namespace zorelik {

namespace {
std::function<void(const QString&)>& Sink() {
    static std::function<void(const QString&)> sink;
    return sink;
}
}  // namespace

QString ErrorReportText(const QString& message) {
    if (message.isEmpty() || message.back() <= u'.') return message;
    return message + u'.';
}

void ShowErrorReport(const QString& message) {
    if (Sink()) Sink()(ErrorReportText(message));
}

void SetErrorReportSink(std::function<void(const QString&)> sink) {
    Sink() = std::move(sink);
}

}  // namespace zorelik
