// The rule editor showing any rule text: it either refuses the whole text with one of the
// program's own errors and leaves the rule as it was, or fills the fields and stores a text
// that, shown again, stores itself unchanged.

#include "FuzzSupport.h"
#include "support/QuietSettingsHost.h"
#include "rules/AppError.h"
#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "ui/ErrorReport.h"
#include "ui/RuleEditor.h"

#include <QApplication>
#include <cstdlib>

using namespace zorelik;
using zorelik::fuzz::Check;

namespace {

// One editor for the whole run: building the widgets for every input would be all the work.
struct Editor {
    RuleStore store;
    test::QuietSettingsHost host;
    Settings settings{store, host, QStringLiteral("/nonexistent/zorelik")};  // never saves
    RuleEditor editor{store, settings};
    Editor() {
        store.RuleCount = 1;
        editor.addRuleRow(QStringLiteral("Правило 1"), false);
        editor.selectRuleRow(0);
    }
};

Editor* editor = nullptr;

bool OwnMessage(const QString& m) {
    return m.endsWith(QStringLiteral("' is not a valid time")) ||
           m.endsWith(QStringLiteral("' is not a valid integer value")) ||
           m.endsWith(QStringLiteral("'' - неверная дата")) ||
           m == QStringLiteral("Введено неверное значение.  Нажмите Esc для отмены изменений");
}

// The text stored after showing `text`, or a null string when it was refused.
QString ShowAndStore(const QString& text) {
    editor->store.Rules[0] = text;
    try {
        editor->editor.ShowRule(0);
    } catch (const AppError& e) {
        Check(OwnMessage(e.message()), "an error of the editor's own", e.message());
        Check(editor->store.Rules[0] == text, "a refused text stays as it was", text);
        return {};
    }
    return editor->store.Rules[0].isNull() ? QStringLiteral("") : editor->store.Rules[0];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(*argc, *argv);
    // A handler's error inside the editor would be a box for the user: it must be ours too.
    SetErrorReportSink([](const QString& text) {
        QString m = text;
        if (m.endsWith(u'.') && !OwnMessage(m)) m.chop(1);
        Check(OwnMessage(m), "a report of the editor's own", text);
    });
    editor = new Editor;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::TextFrom(data, size);
    const QString stored = ShowAndStore(text);
    if (stored.isNull()) return 0;
    Check(ShowAndStore(stored) == stored, "a stored text shows and stores itself", stored);
    return 0;
}
