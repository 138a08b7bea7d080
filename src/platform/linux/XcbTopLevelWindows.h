// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/TopLevelWindows.h"
#include "platform/linux/XcbConnection.h"

#include <QByteArray>

namespace zorelik {

// The desktop's top-level client windows over X: every client window, mapped or not, topmost
// first; titles from _NET_WM_NAME or WM_NAME; closing by the ICCCM WM_DELETE_WINDOW message
// (or the window manager's _NET_CLOSE_WINDOW); the active window by _NET_ACTIVE_WINDOW; the
// owning process by _NET_WM_PID.
class XcbTopLevelWindows : public TopLevelWindows {
  public:
    explicit XcbTopLevelWindows(QByteArray display = {});  // empty: $DISPLAY

    std::vector<WindowId> enumerate() override;
    QString title(WindowId w) override;
    ProcessId process(WindowId w) override;
    bool exists(WindowId w) override;
    WindowId foreground() override;
    void setForeground(WindowId w) override;
    void close(WindowId w) override;

  private:
    std::vector<xcb_window_t> children(xcb_window_t w);
    xcb_window_t clientOf(xcb_window_t w, int depth);
    void sendToRoot(xcb_window_t w, xcb_atom_t type, uint32_t d0, uint32_t d1);

    XcbConnection x_;
};

}  // namespace zorelik
