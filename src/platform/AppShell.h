// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorelik {

// The application as the window system sees it: the tray icon and the main window's states.
class AppShell {
  public:
    virtual ~AppShell() = default;

    virtual bool trayActive() const = 0;  // the icon is in the tray
    virtual bool trayAnimated() const = 0;
    virtual void setTrayAnimated(bool on) = 0;

    // Shows a minimised or tray-hidden main window again; nothing when it is not minimised.
    virtual void restoreApplication() = 0;
    // Goes to the tray (or, with no tray, to a normal minimised window).
    virtual void minimizeApplication() = 0;
    virtual void bringToFront() = 0;

    // Dispatches the queued events and returns when the queue is empty.
    virtual void processPendingEvents() = 0;
};

}  // namespace zorelik
