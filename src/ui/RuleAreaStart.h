// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <functional>
#include <memory>

namespace zorelik {

class RuleEditor;
class Settings;
class TForm2;
struct UserOptions;

// Start-up's steps of the rule area, in the one order that the program and its tests share:
// both date fields to today, the settings' load into the editor's list and the options
// (started: see Settings::LoadSettings), then the TV settings window, made from the loaded
// options, whose edits store and save the selected rule. The load's error (AppError) is
// thrown once the TV window is in tv.
void LoadRuleArea(RuleEditor& editor, Settings& settings, UserOptions& options, const QDate& today,
                  const std::function<void()>& started, std::unique_ptr<TForm2>& tv);

}  // namespace zorelik
