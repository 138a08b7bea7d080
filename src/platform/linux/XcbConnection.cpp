// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XcbConnection.h"

#include <cstdlib>
#include <cstring>

namespace zorelik {

XcbConnection::XcbConnection(QByteArray display) : display_(std::move(display)) {}

XcbConnection::~XcbConnection() {
    disconnect();
}

void XcbConnection::disconnect() {
    if (c_) xcb_disconnect(c_);
    c_ = nullptr;
    root_ = 0;
    atoms_.clear();
}

xcb_connection_t* XcbConnection::get() {
    if (c_ && xcb_connection_has_error(c_)) disconnect();
    if (c_) return c_;
    const char* name = display_.isEmpty() ? std::getenv("DISPLAY") : display_.constData();
    if (!name || !*name) return nullptr;
    int screenNumber = 0;
    c_ = xcb_connect(name, &screenNumber);
    if (xcb_connection_has_error(c_)) {
        disconnect();
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int k = 0; k < screenNumber && it.rem; ++k) xcb_screen_next(&it);
    root_ = it.rem ? it.data->root : 0;
    return c_;
}

xcb_atom_t XcbConnection::atom(const char* name) {
    xcb_connection_t* c = get();
    if (!c) return XCB_ATOM_NONE;
    const QByteArray key(name);
    if (const auto found = atoms_.constFind(key); found != atoms_.constEnd()) return *found;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    if (a != XCB_ATOM_NONE) atoms_.insert(key, a);
    return a;
}

void XcbConnection::flushAndDrain() {
    if (!c_) return;
    xcb_flush(c_);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
}

}  // namespace zorelik
