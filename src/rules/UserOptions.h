// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorelik {

// What the user set in the windows that the core reads: the screen-saver box and the TV
// program. One role, which both the settings' host and the scheduler's host carry (virtually:
// the main window implements it once).
class UserOptions {
  public:
    virtual ~UserOptions() = default;
    virtual bool screenSaverOff() const = 0;  // CheckBox9
    virtual QString tvPath() const = 0;       // TForm2's Edit1
    virtual QString tvTitle() const = 0;      // TForm2's Edit2
};

}  // namespace zorelik
