// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XcbTopLevelWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zorelik {

namespace {

std::vector<uint32_t> Words(const QByteArray& bytes) {
    std::vector<uint32_t> words(size_t(bytes.size()) / 4);
    if (!words.empty()) std::memcpy(words.data(), bytes.constData(), words.size() * 4);
    return words;
}

constexpr uint32_t SourcePager = 2;  // acting for the user, as a task bar would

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

std::optional<QByteArray> XcbTopLevelWindows::property(xcb_window_t w, xcb_atom_t prop,
                                                       xcb_atom_t* type) {
    xcb_connection_t* c = x_.get();
    if (!c || prop == XCB_ATOM_NONE) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    // Titles are taken whole, however long: up to 1 MiB.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 18), &error);
    std::free(error);
    std::optional<QByteArray> value;
    if (reply && reply->type != XCB_ATOM_NONE) {
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
        if (type) *type = reply->type;
    }
    std::free(reply);
    return value;
}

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
    if (property(w, x_.atom("WM_STATE"))) return w;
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
        result.push_back(client ? client : w);
    }
    x_.flushAndDrain();
    return result;
}

QString XcbTopLevelWindows::title(WindowId w) {
    if (!x_.get() || w == 0) return {};
    const xcb_atom_t utf8 = x_.atom("UTF8_STRING");
    QString result;
    if (const auto name = property(w, x_.atom("_NET_WM_NAME")); name && !name->isEmpty()) {
        result = QString::fromUtf8(*name);
    } else {
        xcb_atom_t type = XCB_ATOM_NONE;
        if (const auto legacy = property(w, XCB_ATOM_WM_NAME, &type)) {
            result = type == utf8 ? QString::fromUtf8(*legacy) : QString::fromLatin1(*legacy);
        }
    }
    x_.flushAndDrain();
    return result;
}

ProcessId XcbTopLevelWindows::process(WindowId w) {
    if (!x_.get() || w == 0) return 0;
    xcb_atom_t type = XCB_ATOM_NONE;
    const auto value = property(w, x_.atom("_NET_WM_PID"), &type);
    x_.flushAndDrain();
    if (!value || type != XCB_ATOM_CARDINAL || value->size() < 4) return 0;
    return Words(*value)[0];
}

bool XcbTopLevelWindows::exists(WindowId w) {
    xcb_connection_t* c = x_.get();
    if (!c || w == 0) return false;
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &error);
    const bool found = reply != nullptr;
    std::free(reply);
    std::free(error);
    return found;
}

bool XcbTopLevelWindows::windowManagerSupports(xcb_atom_t a) {
    // A manager that has exited can leave its check window id behind: it must name itself.
    const xcb_atom_t check = x_.atom("_NET_SUPPORTING_WM_CHECK");
    const auto rootCheck = property(x_.root(), check);
    if (!rootCheck || rootCheck->size() < 4) return false;
    const uint32_t wm = Words(*rootCheck)[0];
    const auto selfCheck = property(wm, check);
    if (!selfCheck || selfCheck->size() < 4 || Words(*selfCheck)[0] != wm) return false;
    const auto supported = property(x_.root(), x_.atom("_NET_SUPPORTED"));
    if (!supported) return false;
    const std::vector<uint32_t> atoms = Words(*supported);
    return std::find(atoms.begin(), atoms.end(), a) != atoms.end();
}

WindowId XcbTopLevelWindows::foreground() {
    xcb_connection_t* c = x_.get();
    if (!c) return 0;
    WindowId result = 0;
    const xcb_atom_t active = x_.atom("_NET_ACTIVE_WINDOW");
    if (windowManagerSupports(active)) {
        if (const auto value = property(x_.root(), active); value && value->size() >= 4) {
            result = Words(*value)[0];
        }
    } else {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        if (reply && reply->focus != XCB_NONE && reply->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
            reply->focus != x_.root()) {
            result = reply->focus;
        }
        std::free(reply);
    }
    x_.flushAndDrain();
    return result;
}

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
    if (windowManagerSupports(active)) {
        sendToRoot(w, active, SourcePager, XCB_CURRENT_TIME);
    } else {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    }
    x_.flushAndDrain();
}

void XcbTopLevelWindows::close(WindowId w) {
    xcb_connection_t* c = x_.get();
    if (!c || w == 0) return;
    const xcb_atom_t protocols = x_.atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = x_.atom("WM_DELETE_WINDOW");
    std::vector<uint32_t> offered;
    if (const auto value = property(w, protocols)) offered = Words(*value);
    if (std::find(offered.begin(), offered.end(), deleteWindow) != offered.end()) {
        // The window's own close box: the program asks itself whether and how to close.
        const xcb_client_message_event_t event =
            ClientMessage(w, protocols, deleteWindow, XCB_CURRENT_TIME);
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    } else if (const xcb_atom_t netClose = x_.atom("_NET_CLOSE_WINDOW");
               windowManagerSupports(netClose)) {
        sendToRoot(w, netClose, XCB_CURRENT_TIME, SourcePager);
    }
    x_.flushAndDrain();
}

}  // namespace zorelik
