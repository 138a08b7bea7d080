// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/TopLevelWindows.h"

#include <QPoint>

namespace zorelik {

// What the program asks the window system about its own windows beyond what Qt asks: its
// queued requests sent at once, a frame moved, a window mapped out of sight ahead of a firing.
// Windows are named by their native id (QWindow::winId()).
//
// This base is the form for a session without an X server of its own (Wayland, offscreen):
// there the requests go as they come and nothing else is asked, so every call does nothing.
class WindowRequests {
  public:
    virtual ~WindowRequests() = default;

    // Sends the requests queued for the window system (a window to map, raise, activate) now,
    // rather than when the event loop next waits: a firing's window appears before its signal,
    // not after the signal has had the thread. No round trip.
    virtual void send() {}

    // Asks the window manager to put a window it holds, its client area's corner, at a point of
    // the screen, without Qt's own geometry path (which would leave a minimised state). Qt's
    // windows ask for their place as it is, without the frame (static gravity). No round trip.
    virtual void moveWindow(WindowId /*window*/, QPoint /*at*/) {}

    // The window manager has held the window minimised (iconic) since it last took the window
    // on: a window shown normal after that was shown by the user, not by a window manager
    // that ignored the request to map it minimised. False when unknown.
    virtual bool heldMinimised(WindowId /*window*/) { return false; }

    // A withdrawn window mapped minimised and off the taskbar and the pager, where the window
    // manager keeps it out of sight until it is shown. Taking a withdrawn window on costs a
    // window manager several milliseconds (its properties, a frame, the reparenting); showing
    // a window it already holds costs it almost nothing.
    //
    // Whether the session's window manager keeps such a window out of sight: an EWMH window
    // manager on an X server of its own that knows the hidden and the skip-taskbar states. A
    // Wayland compositor's Xwayland is left out: some show such a window. Round trips: for the
    // lead of a firing, not for its path.
    virtual bool outOfSightAvailable() { return false; }
    // The window is withdrawn: its next map is minimised and off the taskbar and the pager
    // (its own properties, read and written: round trips).
    virtual void prepareOutOfSight(WindowId /*window*/) {}
    // Back on the taskbar and the pager, and a later map is a normal one again; the window
    // manager holds the window minimised and is asked. No round trip.
    virtual void releaseOutOfSight(WindowId /*window*/) {}
    // Shown (a minimised window is shown by mapping it) and released. No round trip.
    virtual void showOutOfSight(WindowId /*window*/) {}
};

}  // namespace zorelik
