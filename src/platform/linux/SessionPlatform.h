// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorelik {

// The window-system platform the program runs on. Finding and closing the TV program's window
// and bringing the program's own window in front of others need X11, so in a Wayland session
// the program takes the session's X server (Xwayland) when one is offered, and Qt's Wayland
// platform only when there is none. A platform the user chose (QT_QPA_PLATFORM) is kept.
class SessionPlatform {
  public:
    // Before the QApplication: sets QT_QPA_PLATFORM when the program chooses.
    void choose();
    // After it: what the program chose is not handed on to the programs it starts.
    void settle(const char* platformName);
    // On Wayland without X, says on stderr what the program cannot do there (called once,
    // by the instance that goes on running).
    void tellLimits() const;

    bool chose() const { return chose_; }
    bool waylandOnly() const { return waylandOnly_; }

  private:
    bool chose_ = false;
    bool waylandOnly_ = false;
};

}  // namespace zorelik
