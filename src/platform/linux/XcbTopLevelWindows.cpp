// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XcbTopLevelWindows.h"

#include <algorithm>
#include <cstdlib>

namespace zorelik {

namespace {

// Lists, describes, activates and closes top-level windows, all through the one XcbConnection x_.
// Each public method first calls x_.get(), and without a connection gives an empty result or does
// nothing. Activating and closing prefer a message to the window manager or the program, built by
// ClientMessage(), and depend on what the manager says it supports. Most methods end in
// flushAndDrain(), which sends what is queued and drops errors about windows that vanished
// meanwhile.
constexpr uint32_t SourcePager = 2;  // acting for the user, as a task bar would

// The value initialisation zeroes the three data words not set here, so the receiver sees no stray
// values in them.
xcb_client_message_event_t ClientMessage(xcb_window_t w, xcb_atom_t type, uint32_t d0,
                                         uint32_t d1) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    return event;
}

}  // namespace

XcbTopLevelWindows::XcbTopLevelWindows(QByteArray display) : x_(std::move(display)) {}

// Returns the direct children in the server's order, bottom of the stack first. A window destroyed
// in the meantime gives no reply and so an empty list.
std::vector<xcb_window_t> XcbTopLevelWindows::children(xcb_window_t w) {
    std::vector<xcb_window_t> result;
    xcb_connection_t* c = x_.get();
    if (!c) return result;
    xcb_generic_error_t* error = nullptr;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, w), &error);
    std::free(error);
    if (reply) {
        const xcb_window_t* kids = xcb_query_tree_children(reply);
        result.assign(kids, kids + xcb_query_tree_children_length(reply));
    }
    std::free(reply);
    return result;
}

// A window manager puts each client inside a frame of its own; the client is the window that
// carries WM_STATE. Without a manager the top-level window is the client.
xcb_window_t XcbTopLevelWindows::clientOf(xcb_window_t w, int depth) {
    if (x_.property(w, x_.atom("WM_STATE"))) return w;
    // The depth bounds the search, as each window visited costs round trips. With the 3 that
    // enumerate() passes, the top-level window and three levels below it are examined; 0 means no
    // client was found.
    if (depth == 0) return 0;
    for (const xcb_window_t kid : children(w)) {
        if (const xcb_window_t client = clientOf(kid, depth - 1)) return client;
    }
    return 0;
}

std::vector<WindowId> XcbTopLevelWindows::enumerate() {
    std::vector<WindowId> result;
    if (!x_.get()) return result;
    std::vector<xcb_window_t> top = children(x_.root());
    std::reverse(top.begin(), top.end());  // the server lists them bottom first
    for (const xcb_window_t w : top) {
        const xcb_window_t client = clientOf(w, 3);
        // A window with no WM_STATE within reach is listed as itself, as happens for each window
        // when no manager runs.
        result.push_back(client ? client : w);
    }
    x_.flushAndDrain();
    return result;
}

QString XcbTopLevelWindows::title(WindowId w) {
    if (!x_.get() || w == 0) return {};
    const xcb_atom_t utf8 = x_.atom("UTF8_STRING");
    QString result;
    // An empty _NET_WM_NAME is treated like a missing one, so that WM_NAME still gets its chance.
    if (const auto name = x_.property(w, x_.atom("_NET_WM_NAME")); name && !name->bytes.isEmpty()) {
        result = QString::fromUtf8(name->bytes);
    } else if (const auto legacy = x_.property(w, XCB_ATOM_WM_NAME)) {
        // The property's type tells its encoding: UTF8_STRING is decoded as UTF-8, and every other
        // type as Latin-1, the encoding of the classic STRING type.
        result = legacy->type == utf8 ? QString::fromUtf8(legacy->bytes)
                                      : QString::fromLatin1(legacy->bytes);
    }
    x_.flushAndDrain();
    return result;
}

ProcessId XcbTopLevelWindows::process(WindowId w) {
    if (!x_.get() || w == 0) return 0;
    // The owner sets this property itself, so it may be absent; then, or when its type is not
    // CARDINAL, the result is 0.
    const std::vector<uint32_t> pid = x_.values(w, x_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    x_.flushAndDrain();
    return pid.empty() ? 0 : pid[0];
}

bool XcbTopLevelWindows::exists(WindowId w) {
    xcb_connection_t* c = x_.get();
    if (!c || w == 0) return false;
    xcb_generic_error_t* error = nullptr;
    // The server answers with an error instead of a reply once the window is destroyed. An
    // unmapped window still has attributes and so counts as existing.
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &error);
    const bool found = reply != nullptr;
    std::free(reply);
    std::free(error);
    return found;
}

WindowId XcbTopLevelWindows::foreground() {
    xcb_connection_t* c = x_.get();
    if (!c) return 0;
    WindowId result = 0;
    const xcb_atom_t active = x_.atom("_NET_ACTIVE_WINDOW");
    // When the manager supports the property, its answer is final: an empty value gives 0 and the
    // input focus is not consulted.
    if (x_.windowManagerSupports({active})) {
        if (const auto value = x_.values(x_.root(), active, XCB_GET_PROPERTY_TYPE_ANY);
            !value.empty())
            result = value[0];
    } else {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        // The focus may hold None or PointerRoot, which are special values and not windows; the
        // root itself is no application window either.
        if (reply && reply->focus != XCB_NONE && reply->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
            reply->focus != x_.root()) {
            result = reply->focus;
        }
        std::free(reply);
    }
    x_.flushAndDrain();
    return result;
}

// The event goes to the root but names the target window inside. The substructure masks are what a
// window manager selects on the root, so they bring the message to it. Callers check the
// connection first.
void XcbTopLevelWindows::sendToRoot(xcb_window_t w, xcb_atom_t type, uint32_t d0, uint32_t d1) {
    const xcb_client_message_event_t event = ClientMessage(w, type, d0, d1);
    xcb_send_event(x_.get(), 0, x_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

void XcbTopLevelWindows::setForeground(WindowId w) {
    xcb_connection_t* c = x_.get();
    if (!c || w == 0) return;
    const xcb_atom_t active = x_.atom("_NET_ACTIVE_WINDOW");
    if (x_.windowManagerSupports({active})) {
        // _NET_ACTIVE_WINDOW takes the source first and the time second, the reverse of
        // _NET_CLOSE_WINDOW in close().
        sendToRoot(w, active, SourcePager, XCB_CURRENT_TIME);
    } else {
        // Without a manager to ask, the focus is set directly; if the window later goes away, the
        // focus reverts to PointerRoot.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    }
    x_.flushAndDrain();
}

void XcbTopLevelWindows::close(WindowId w) {
    xcb_connection_t* c = x_.get();
    if (!c || w == 0) return;
    const xcb_atom_t protocols = x_.atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = x_.atom("WM_DELETE_WINDOW");
    const std::vector<uint32_t> offered = x_.values(w, protocols, XCB_GET_PROPERTY_TYPE_ANY);
    if (std::find(offered.begin(), offered.end(), deleteWindow) != offered.end()) {
        // The window's own close box: the program asks itself whether and how to close.
        const xcb_client_message_event_t event =
            ClientMessage(w, protocols, deleteWindow, XCB_CURRENT_TIME);
        // With an empty event mask the server delivers the message to the client that created the
        // window, whatever events it has selected.
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    } else if (const xcb_atom_t netClose = x_.atom("_NET_CLOSE_WINDOW");
               x_.windowManagerSupports({netClose})) {
        // Here the time comes first and the source second. If the manager does not support this
        // message either, nothing is sent and the window stays open.
        sendToRoot(w, netClose, XCB_CURRENT_TIME, SourcePager);
    }
    x_.flushAndDrain();
}

}  // namespace zorelik
