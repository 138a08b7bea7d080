// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorelik {

// What the user set beside the rules: the settings' load fills it and their save writes it, the
// windows keep it as the user changes it, the scheduler reads it. One plain object, owned by
// the program and handed by reference to each of them.
struct UserOptions {
    bool ringOnEvent = true;      // the signal of the rule shown, and of a new rule
    bool screenSaverOff = false;  // the screen saver is kept off while the program runs
    QString tvPath;               // the TV program's launch line
    QString tvTitle;              // the title of the TV program's window
};

}  // namespace zorelik
