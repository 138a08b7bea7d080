// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/UserOptions.h"

#include <QString>

namespace zorelik {

// The settings whose live values sit in widgets, and the pieces of the window that the load
// fills, besides the options the user set (UserOptions). The main window implements it; tests
// use a plain double.
class SettingsHost : public virtual UserOptions {
  public:
    virtual bool ringOnEvent() const = 0;  // CheckBox8 (also the editor's SignalOn)
    virtual void setRingOnEvent(bool on) = 0;
    virtual void setScreenSaverOff(bool on) = 0;  // CheckBox9

    // The TV settings window: its texts (tvPath, tvTitle) are only saved while it exists.
    virtual bool tvWindowExists() const = 0;

    // CheckListBox1: append one row; program-set, so it raises no change handling.
    virtual void addRuleRow(const QString& text, bool checked) = 0;
    // Select a row (raises no click handling) and show that rule in the editor (ShowRule).
    virtual void selectRuleRow(int row) = 0;
    virtual void showRule(int index) = 0;
    // Enable the one-second tick Timer1; throws AppError when the platform has no timer left.
    virtual void startTick() = 0;
};

}  // namespace zorelik
