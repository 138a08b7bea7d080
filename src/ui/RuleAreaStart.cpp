// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RuleAreaStart.h"

#include "rules/Settings.h"
#include "ui/RuleEditor.h"
#include "ui/TForm2.h"

#include <exception>

namespace zorelik {

// Holds a failed load's exception until the editor has its TV window, because BitBtn5Click does
// nothing while that pointer is null.
void LoadRuleArea(RuleEditor& editor, Settings& settings, UserOptions& options, const QDate& today,
                  const std::function<void()>& started, std::unique_ptr<TForm2>& tv) {
    editor.setDates(today);
    std::exception_ptr failed;
    try {
        settings.LoadSettings(editor, started);
    } catch (...) {
        failed = std::current_exception();
    }
    // The callback captures editor by reference, so editor must outlive any edit made in this
    // window.
    tv = std::make_unique<TForm2>(options, [&editor] { editor.BitBtn3Click(); });
    editor.setTvWindow(tv.get());
    if (failed) std::rethrow_exception(failed);
}

}  // namespace zorelik
