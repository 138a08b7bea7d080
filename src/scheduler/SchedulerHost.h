// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/UserOptions.h"

#include <QString>

namespace zorelik {

// What the scheduler needs of the rule editor and the windows, besides the options the user
// set (UserOptions). The main window implements it.
class SchedulerHost : public virtual UserOptions {
  public:
    virtual int selectedRow() const = 0;  // CheckListBox1's ItemIndex, -1 for none
    // Selects row i (raising no click handling) and shows rule i: ShowRule(i).
    virtual void selectAndShowRule(int i) = 0;
    virtual void setGroupCaption(const QString& caption) = 0;  // GroupBox1
    // A firing's save waits until its signal and action have begun: while held, the saves
    // that showing the rule asks for are only noted; saveHeld makes the one owed (throws
    // AppError).
    virtual void holdSaves(bool on) = 0;
    virtual void saveHeld() = 0;
    // A firing's action could not start its program (or open its file): message names the
    // path and says why, worded for the user. The window shows it in its status line; the
    // firing's own report (a notification) can carry the same text.
    virtual void actionFailed(const QString& /*message*/) {}
};

}  // namespace zorelik
