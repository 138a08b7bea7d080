// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ErrorReport.h"

#include <cstdio>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace zorelik {

namespace {
// The recorder tests put in place of the box; empty in the program.
std::function<void(const QString&)>& ReportSink() {
    static std::function<void(const QString&)> sink;
    return sink;
}
}  // namespace

QString ApplicationTitle(const QString& exePath) {
    QString name = QFileInfo(exePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString ErrorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') return message + u'.';
    return message;
}

void ShowErrorReport(const QString& message) {
    const QString text = ErrorReportText(message);
    if (ReportSink()) {
        ReportSink()(text);
        return;
    }
    // Also in the session's log: a box may go unseen (on a screen left alone, say).
    std::fprintf(stderr, "zorelik: %s\n", qPrintable(text));
    std::fflush(stderr);
    // No parent: the main window may be hidden in the tray, and the box must still show.
    QMessageBox box(QMessageBox::Critical,
                    ApplicationTitle(QCoreApplication::applicationFilePath()), text,
                    QMessageBox::Ok);
    // A box: a title and a close button, nothing to minimise or maximise.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    box.exec();
}

void SetErrorReportSink(std::function<void(const QString&)> sink) {
    ReportSink() = std::move(sink);
}

}  // namespace zorelik
