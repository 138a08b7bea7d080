// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>
#include <QByteArray>
#include <QHash>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace zorelik {

// One window property as the X server holds it.
struct XcbProperty {
    xcb_atom_t type = XCB_ATOM_NONE;
    uint8_t format = 0;  // 8, 16 or 32 bits a value
    QByteArray bytes;
    // The values of a 32-bit property (none for another format).
    std::vector<uint32_t> values() const;
};

// A connection to the X server with what every X adapter here reads through it: the atoms,
// interned once a connection; window properties; the window manager's check.
//
// Either our own, opened when first needed and opened again after it broke (without an X
// display, a Wayland session without XWayland, get() is null and callers do nothing); or one
// borrowed from whoever owns it (Qt's, where our requests must queue with Qt's own).
class XcbConnection {
  public:
    explicit XcbConnection(QByteArray display = {});  // our own; empty: $DISPLAY
    // Borrowed: used as it is, never closed (null: none). Its root is the first screen's.
    explicit XcbConnection(xcb_connection_t* borrowed);
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get();
    xcb_window_t root() const { return root_; }
    // Interned on first use (a round trip), then from the cache.
    xcb_atom_t atom(const char* name);
    // Those not yet in the cache interned together: one round trip for all of them.
    void intern(std::initializer_list<const char*> names);

    // A window's property, at most `longs` 32-bit units of it; nothing when the window or the
    // property is missing. A round trip; a missing window's error is dropped, not queued.
    std::optional<XcbProperty> property(xcb_window_t w, xcb_atom_t prop, uint32_t longs = 1u << 18);
    // The 32-bit values of a property of that type (empty when it has none, or not so).
    std::vector<uint32_t> values(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type,
                                 uint32_t longs = 1u << 18);

    // Whether an EWMH window manager runs: the root's check window names itself (a manager
    // that has exited can leave its check window's id behind). Round trips.
    bool windowManagerPresent();
    // It runs and lists every one of these in _NET_SUPPORTED. Round trips.
    bool windowManagerSupports(std::initializer_list<xcb_atom_t> atoms);

    // Flushes; our own connection also drops the errors and events queued for us: we select
    // no events, and errors of requests about windows that vanished are expected. A borrowed
    // connection's events are its owner's.
    void flushAndDrain();

  private:
    void disconnect();

    QByteArray display_;
    xcb_connection_t* c_ = nullptr;
    bool owned_ = true;
    xcb_window_t root_ = 0;
    QHash<QByteArray, xcb_atom_t> atoms_;
};

}  // namespace zorelik
