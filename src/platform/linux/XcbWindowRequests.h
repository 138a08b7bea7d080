// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WindowRequests.h"
#include "platform/linux/XcbConnection.h"

#include <QAbstractNativeEventFilter>
#include <array>
#include <map>
#include <set>

namespace zorelik {

// The program's own windows over X, on the connection their toolkit made them on: what is
// asked here queues with the toolkit's own requests (a property written before the toolkit's
// map arrives before it). Without that connection (Wayland, offscreen) it asks nothing, as
// the port's base.
class XcbWindowRequests : public WindowRequests, private QAbstractNativeEventFilter {
  public:
    // qtConnection: the connection Qt's windows live on
    // (QNativeInterface::QX11Application::connection()), or null. With it, the windows' WM_STATE
    // is followed among Qt's own events.
    explicit XcbWindowRequests(xcb_connection_t* qtConnection);
    ~XcbWindowRequests() override;

    void send() override;
    void moveWindow(WindowId window, QPoint at) override;
    bool outOfSightAvailable() override;
    void prepareOutOfSight(WindowId window) override;
    void releaseOutOfSight(WindowId window) override;
    void showOutOfSight(WindowId window) override;
    bool heldMinimised(WindowId window) override { return heldMinimised_.count(window) > 0; }

  private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    using Hints = std::array<uint32_t, 9>;  // WM_HINTS
    void internStates();
    void setInitialState(xcb_window_t w, const Hints& was, uint32_t state);

    XcbConnection x_;
    std::map<WindowId, Hints> hints_;   // each window's WM_HINTS before prepareOutOfSight()
    std::set<WindowId> heldMinimised_;  // iconic since the window manager took them on
};

}  // namespace zorelik
