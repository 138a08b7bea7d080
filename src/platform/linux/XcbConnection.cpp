// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XcbConnection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zorelik {

// Opens or borrows an X connection and turns atom and property requests into plain values. Nearly
// everything starts with get(), which opens an owned connection on demand and replaces a broken
// one; the root and the cached atoms belong to that one connection and go with it. The window
// manager checks rest on atom() and values(), and values() on property(), which copies each
// reply's bytes before freeing it.
std::vector<uint32_t> XcbProperty::values() const {
    if (format != 32) return {};
    std::vector<uint32_t> v(size_t(bytes.size()) / 4);
    if (!v.empty()) std::memcpy(v.data(), bytes.constData(), v.size() * 4);
    return v;
}

XcbConnection::XcbConnection(QByteArray display) : display_(std::move(display)) {}

XcbConnection::XcbConnection(xcb_connection_t* borrowed) : c_(borrowed), owned_(false) {
    if (c_) root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

XcbConnection::~XcbConnection() {
    disconnect();
}

// Atom numbers are the server's own, and a later connection may reach a restarted server that
// numbers them differently, so the cache is emptied along with the root. A borrowed connection
// keeps everything.
void XcbConnection::disconnect() {
    if (!owned_) return;
    if (c_) xcb_disconnect(c_);
    c_ = nullptr;
    root_ = 0;
    atoms_.clear();
}

xcb_connection_t* XcbConnection::get() {
    if (!owned_) return c_;
    // An xcb connection in error never recovers, so it has to be closed before a new one can be
    // opened below.
    if (c_ && xcb_connection_has_error(c_)) disconnect();
    if (c_) return c_;
    const char* name = display_.isEmpty() ? std::getenv("DISPLAY") : display_.constData();
    if (!name || !*name) return nullptr;
    int screenNumber = 0;
    c_ = xcb_connect(name, &screenNumber);
    // xcb_connect() returns an object even when it fails, and that object still has to be
    // released; disconnect() does so and leaves c_ null, so the next call tries again.
    if (xcb_connection_has_error(c_)) {
        disconnect();
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // The display name picks the screen: ":0.1" gives screenNumber 1, one step along the list. If
    // the list ends first, the root stays 0.
    for (int k = 0; k < screenNumber && it.rem; ++k) xcb_screen_next(&it);
    root_ = it.rem ? it.data->root : 0;
    return c_;
}

xcb_atom_t XcbConnection::atom(const char* name) {
    if (const auto found =
            atoms_.constFind(QByteArray::fromRawData(name, qsizetype(std::strlen(name))));
        found != atoms_.constEnd())
        return *found;
    intern({name});
    // A name that could not be interned was not cached, so it yields XCB_ATOM_NONE here and is
    // asked for again next time.
    return atoms_.value(QByteArray(name), XCB_ATOM_NONE);
}

void XcbConnection::intern(std::initializer_list<const char*> names) {
    xcb_connection_t* c = get();
    if (!c) return;
    // All requests go out before the first reply is awaited; with both steps in one loop, each
    // name would cost its own round trip.
    std::vector<std::pair<const char*, xcb_intern_atom_cookie_t>> asked;
    for (const char* name : names) {
        if (atoms_.contains(QByteArray::fromRawData(name, qsizetype(std::strlen(name))))) continue;
        asked.emplace_back(name, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name));
    }
    for (const auto& [name, cookie] : asked) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        if (a != XCB_ATOM_NONE) atoms_.insert(QByteArray(name), a);
    }
}

std::optional<XcbProperty> XcbConnection::property(xcb_window_t w, xcb_atom_t prop,
                                                   uint32_t longs) {
    xcb_connection_t* c = get();
    if (!c || prop == XCB_ATOM_NONE) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, longs), &error);
    std::free(error);
    std::optional<XcbProperty> value;
    // A property that is not set comes back as a reply of type None, not as an error, so a reply
    // alone does not prove that it exists.
    if (reply && reply->type != XCB_ATOM_NONE) {
        value = XcbProperty{reply->type, reply->format,
                            QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                       xcb_get_property_value_length(reply))};
    }
    std::free(reply);
    return value;
}

std::vector<uint32_t> XcbConnection::values(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type,
                                            uint32_t longs) {
    const auto p = property(w, prop, longs);
    if (!p || (type != XCB_GET_PROPERTY_TYPE_ANY && p->type != type)) return {};
    return p->values();
}

bool XcbConnection::windowManagerPresent() {
    if (!get()) return false;
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> wm = values(root_, check, XCB_GET_PROPERTY_TYPE_ANY, 1);
    if (wm.empty()) return false;
    const std::vector<uint32_t> self = values(wm[0], check, XCB_GET_PROPERTY_TYPE_ANY, 1);
    return !self.empty() && self[0] == wm[0];
}

bool XcbConnection::windowManagerSupports(std::initializer_list<xcb_atom_t> atoms) {
    if (!windowManagerPresent()) return false;
    const std::vector<uint32_t> supported =
        values(root_, atom("_NET_SUPPORTED"), XCB_GET_PROPERTY_TYPE_ANY);
    // An atom that could not be interned counts as unsupported. An empty list is true once a
    // manager runs.
    return std::all_of(atoms.begin(), atoms.end(), [&](xcb_atom_t a) {
        return a != XCB_ATOM_NONE &&
               std::find(supported.begin(), supported.end(), a) != supported.end();
    });
}

void XcbConnection::flushAndDrain() {
    // Tests c_ and not get(), so that flushing never opens or reopens a connection.
    if (!c_) return;
    xcb_flush(c_);
    if (!owned_) return;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
}

}  // namespace zorelik
