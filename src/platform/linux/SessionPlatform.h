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
    // After it: what the program chose is not handed on to the programs it starts; and on
    // Wayland without X, says once on stderr what it cannot do there.
    void settle(const char* platformName);

    bool chose() const { return chose_; }

  private:
    bool chose_ = false;
};

}  // namespace zorelik
