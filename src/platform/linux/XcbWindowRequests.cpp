// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XcbWindowRequests.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace zorelik {

namespace {

constexpr uint32_t StateHint = 1u << 1, NormalState = 1, IconicState = 3;

bool Contains(const std::vector<uint32_t>& list, xcb_atom_t atom) {
    return std::find(list.begin(), list.end(), atom) != list.end();
}

}  // namespace

XcbWindowRequests::XcbWindowRequests(xcb_connection_t* qtConnection) : x_(qtConnection) {
    if (qtConnection && QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbWindowRequests::~XcbWindowRequests() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Qt selects property changes on its windows. A change of WM_STATE is read (a round trip, a few
// times a run): iconic is noted until the window is withdrawn.
bool XcbWindowRequests::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    const xcb_atom_t wmState = x_.atom("WM_STATE");
    if (change->atom != wmState) return false;
    const std::vector<uint32_t> state = x_.values(change->window, wmState, wmState, 1);
    if (state.empty() || state[0] == 0)
        heldMinimised_.erase(change->window);
    else if (state[0] == IconicState)
        heldMinimised_.insert(change->window);
    return false;
}

// Interned together, in one round trip, in the lead; a firing's path finds them cached.
void XcbWindowRequests::internStates() {
    x_.intern({"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
               "_NET_WM_STATE_HIDDEN", "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK"});
}

// The window's hints as they were, with the initial state asked for.
void XcbWindowRequests::setInitialState(xcb_window_t w, const Hints& was, uint32_t state) {
    Hints hints = was;
    hints[0] |= StateHint;
    hints[2] = state;
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, uint32_t(hints.size()), hints.data());
}

void XcbWindowRequests::send() {
    if (xcb_connection_t* c = x_.get()) xcb_flush(c);
}

void XcbWindowRequests::moveWindow(WindowId window, QPoint at) {
    xcb_connection_t* c = x_.get();
    if (!c) return;
    const uint32_t values[] = {uint32_t(at.x()), uint32_t(at.y())};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(c);
}

bool XcbWindowRequests::outOfSightAvailable() {
    if (!x_.get() || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) return false;
    internStates();
    return x_.windowManagerSupports({x_.atom("_NET_WM_STATE_HIDDEN"),
                                     x_.atom("_NET_WM_STATE_SKIP_TASKBAR"),
                                     x_.atom("_NET_WM_STATE_SKIP_PAGER")});
}

void XcbWindowRequests::prepareOutOfSight(WindowId window) {
    xcb_connection_t* c = x_.get();
    if (!c) return;
    internStates();
    const xcb_atom_t state = x_.atom("_NET_WM_STATE");
    std::vector<uint32_t> states = x_.values(window, state, XCB_ATOM_ATOM, 4096);
    for (xcb_atom_t s :
         {x_.atom("_NET_WM_STATE_SKIP_TASKBAR"), x_.atom("_NET_WM_STATE_SKIP_PAGER")})
        if (!Contains(states, s)) states.push_back(s);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    // The initial state is written here, not through Qt's minimised state: Qt leaves that
    // state again whenever a geometry is applied to the window, and its show applies one.
    Hints& was = hints_[window];
    was.fill(0);
    const std::vector<uint32_t> hints =
        x_.values(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, uint32_t(was.size()));
    std::copy_n(hints.begin(), std::min(hints.size(), was.size()), was.begin());
    setInitialState(window, was, IconicState);
}

void XcbWindowRequests::releaseOutOfSight(WindowId window) {
    xcb_connection_t* c = x_.get();
    if (!c) return;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = x_.atom("_NET_WM_STATE");
    e.data.data32[0] = 0;  // remove
    e.data.data32[1] = x_.atom("_NET_WM_STATE_SKIP_TASKBAR");
    e.data.data32[2] = x_.atom("_NET_WM_STATE_SKIP_PAGER");
    e.data.data32[3] = 1;  // from an application
    xcb_send_event(c, 0, x_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    setInitialState(window, hints_[window], NormalState);
}

void XcbWindowRequests::showOutOfSight(WindowId window) {
    xcb_connection_t* c = x_.get();
    if (!c) return;
    // The map goes first, and at once: the window manager shows the window while it has the
    // rest to do and Qt does its part of the showing.
    xcb_map_window(c, window);
    xcb_flush(c);
    releaseOutOfSight(window);
    xcb_flush(c);
}

}  // namespace zorelik
