// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WindowRequests.h"
#include "platform/linux/XcbConnection.h"

#include <array>
#include <map>

namespace zorelik {

// The program's own windows over X, on the connection their toolkit made them on: what is
// asked here queues with the toolkit's own requests (a property written before the toolkit's
// map arrives before it). Without that connection (Wayland, offscreen) it asks nothing, as
// the port's base.
class XcbWindowRequests : public WindowRequests {
  public:
    // qtConnection: the connection Qt's windows live on
    // (QNativeInterface::QX11Application::connection()), or null.
    explicit XcbWindowRequests(xcb_connection_t* qtConnection);

    void send() override;
    void moveWindow(WindowId window, QPoint at) override;
    bool outOfSightAvailable() override;
    void prepareOutOfSight(WindowId window) override;
    void releaseOutOfSight(WindowId window) override;
    void showOutOfSight(WindowId window) override;

  private:
    using Hints = std::array<uint32_t, 9>;  // WM_HINTS
    void internStates();
    void setInitialState(xcb_window_t w, const Hints& was, uint32_t state);

    XcbConnection x_;
    std::map<WindowId, Hints> hints_;  // each window's WM_HINTS before prepareOutOfSight()
};

}  // namespace zorelik
