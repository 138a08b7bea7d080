// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>
#include <QByteArray>
#include <QHash>

namespace zorelik {

// A connection to the X server, opened when first needed and opened again after it broke.
// Without an X display (a Wayland session without XWayland) get() is null and callers do
// nothing.
class XcbConnection {
  public:
    explicit XcbConnection(QByteArray display = {});  // empty: $DISPLAY
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get();
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const char* name);

    // Flushes and drops the errors and events queued for us: we select no events, and errors
    // of requests about windows that vanished are expected.
    void flushAndDrain();

  private:
    void disconnect();

    QByteArray display_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    QHash<QByteArray, xcb_atom_t> atoms_;
};

}  // namespace zorelik
