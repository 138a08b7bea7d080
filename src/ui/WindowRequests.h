// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <cstdint>

class QWindow;

namespace zorelik {

// Sends the requests queued for the window system (a window to map, raise, activate) now,
// rather than when the event loop next waits: a firing's window appears before its signal,
// not after the signal has had the thread.
void SendWindowRequests();

// Asks the window manager to put the frame of a window it holds at a point of the screen
// (the window's position is frame-inclusive, as QWidget::move makes it). No round trip.
void MoveFrame(QWindow& window, QPoint frameAt);

// A withdrawn window mapped minimised and off the taskbar and the pager, where the window
// manager keeps it out of sight until it is shown. Taking a withdrawn window on costs a window
// manager several milliseconds (its properties, a frame, the reparenting); showing a window it
// already holds costs it almost nothing.
class OutOfSightMap {
  public:
    // Whether the session's window manager keeps such a window out of sight: an EWMH window
    // manager on an X server of its own that knows the hidden and the skip-taskbar states. A
    // Wayland compositor's Xwayland is left out: some show such a window. Asks the X server
    // (round trips): for the lead of a firing, not for its path.
    static bool available();
    // The window is withdrawn: its next map is minimised and off the taskbar and the pager
    // (its own properties, read and written: round trips).
    void prepare(QWindow& window);
    // Back on the taskbar and the pager, and a later map is a normal one again; the window
    // manager holds the window minimised and is asked. No round trip.
    void release(QWindow& window);
    // Shown (a minimised window is shown by mapping it) and released. No round trip.
    void show(QWindow& window);

  private:
    uint32_t hints_[9] = {};  // the window's WM_HINTS before prepare()
};

}  // namespace zorelik
