// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowRequests.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace zorelik {
namespace {

xcb_connection_t* Connection() {
    // Other platforms (offscreen, Wayland) send theirs as they come, or have none.
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct StateAtoms {
    xcb_atom_t state = 0, skipTaskbar = 0, skipPager = 0, hidden = 0, supported = 0, check = 0;
};

// Interned once, in one round trip; a firing's path finds them ready.
const StateAtoms& Atoms(xcb_connection_t* c) {
    static StateAtoms atoms;
    static bool interned = false;
    if (interned) return atoms;
    const std::array names{"_NET_WM_STATE",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_SUPPORTED",
                           "_NET_SUPPORTING_WM_CHECK"};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (size_t k = 0; k < names.size(); ++k)
        cookies[k] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[k])), names[k]);
    std::array<xcb_atom_t*, names.size()> into{&atoms.state,  &atoms.skipTaskbar, &atoms.skipPager,
                                               &atoms.hidden, &atoms.supported,   &atoms.check};
    for (size_t k = 0; k < names.size(); ++k) {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[k], nullptr), &std::free);
        *into[k] = r ? r->atom : 0;
    }
    interned = true;
    return atoms;
}

xcb_window_t Root(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// A property of a window, at most `longs` 32-bit values of it (null when it cannot be read).
Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                         xcb_atom_t type, uint32_t longs) {
    return {xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, longs), nullptr),
            &std::free};
}

// The 32-bit values of a property (empty when it has none).
std::vector<uint32_t> Values(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                             xcb_atom_t type, uint32_t longs) {
    const auto r = Property(c, w, property, type, longs);
    if (!r || r->format != 32 || r->type != type) return {};
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    return {v, v + xcb_get_property_value_length(r.get()) / 4};
}

// The atoms of a window's ATOM-list property (empty when it has none).
std::vector<xcb_atom_t> AtomList(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    return Values(c, w, property, XCB_ATOM_ATOM, 4096);
}

bool Contains(const std::vector<xcb_atom_t>& list, xcb_atom_t atom) {
    return std::find(list.begin(), list.end(), atom) != list.end();
}

// The window manager's own window, if one says it is there (EWMH: the root's check window
// names itself).
bool WindowManagerPresent(xcb_connection_t* c, const StateAtoms& a) {
    const std::vector<uint32_t> wm = Values(c, Root(c), a.check, XCB_ATOM_WINDOW, 1);
    return wm.size() == 1 && Values(c, wm[0], a.check, XCB_ATOM_WINDOW, 1) == wm;
}

constexpr uint32_t StateHint = 1u << 1, NormalState = 1, IconicState = 3;

// The window's hints as they were, with the initial state asked for.
void SetInitialState(xcb_connection_t* c, xcb_window_t w, const uint32_t (&was)[9],
                     uint32_t state) {
    uint32_t hints[9];
    std::copy(std::begin(was), std::end(was), hints);
    hints[0] |= StateHint;
    hints[2] = state;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        hints);
}
}  // namespace

void SendWindowRequests() {
    if (xcb_connection_t* c = Connection()) xcb_flush(c);
}

void MoveFrame(QWindow& window, QPoint frameAt) {
    xcb_connection_t* c = Connection();
    if (!c) return;
    // North-west gravity: the point asked for is the frame's corner.
    const uint32_t at[] = {uint32_t(frameAt.x()), uint32_t(frameAt.y())};
    xcb_configure_window(c, xcb_window_t(window.winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         at);
    xcb_flush(c);
}

bool OutOfSightMap::available() {
    xcb_connection_t* c = Connection();
    if (!c || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) return false;
    const StateAtoms& a = Atoms(c);
    if (!WindowManagerPresent(c, a)) return false;
    const std::vector<xcb_atom_t> supported = AtomList(c, Root(c), a.supported);
    return Contains(supported, a.hidden) && Contains(supported, a.skipTaskbar) &&
           Contains(supported, a.skipPager);
}

void OutOfSightMap::prepare(QWindow& window) {
    xcb_connection_t* c = Connection();
    if (!c) return;
    const StateAtoms& a = Atoms(c);
    const auto w = xcb_window_t(window.winId());
    std::vector<xcb_atom_t> states = AtomList(c, w, a.state);
    for (xcb_atom_t s : {a.skipTaskbar, a.skipPager})
        if (!Contains(states, s)) states.push_back(s);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.state, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    // The initial state is written here, not through Qt's minimised state: Qt leaves that
    // state again whenever a geometry is applied to the window, and its show applies one.
    std::fill(std::begin(hints_), std::end(hints_), 0u);
    const std::vector<uint32_t> hints = Values(c, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 9);
    std::copy_n(hints.begin(), std::min(hints.size(), std::size(hints_)), hints_);
    SetInitialState(c, w, hints_, IconicState);
}

void OutOfSightMap::release(QWindow& window) {
    xcb_connection_t* c = Connection();
    if (!c) return;
    const StateAtoms& a = Atoms(c);
    const auto w = xcb_window_t(window.winId());
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = a.state;
    e.data.data32[0] = 0;  // remove
    e.data.data32[1] = a.skipTaskbar;
    e.data.data32[2] = a.skipPager;
    e.data.data32[3] = 1;  // from an application
    xcb_send_event(c, 0, Root(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    SetInitialState(c, w, hints_, NormalState);
}

void OutOfSightMap::show(QWindow& window) {
    xcb_connection_t* c = Connection();
    if (!c) return;
    // The map goes first, and at once: the window manager shows the window while it has the
    // rest to do and Qt does its part of the showing.
    xcb_map_window(c, xcb_window_t(window.winId()));
    xcb_flush(c);
    release(window);
    xcb_flush(c);
}

}  // namespace zorelik
