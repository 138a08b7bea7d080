// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorelik {

// Keeps the screen saver from starting while asked to; never sends input to other programs.
class ScreenSaverKeepAlive {
  public:
    virtual ~ScreenSaverKeepAlive() = default;
    // Called on every tick with the user's choice to keep the screen saver off.
    virtual void keepAlive(bool wanted) = 0;
};

}  // namespace zorelik
