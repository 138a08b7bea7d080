// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of "second -> window shown" on this machine: a bare X client that does nothing but
// bring its minimised window back at whole seconds. The window is made, shown once and
// minimised (the window manager keeps it, unmapped) at the start; at each second it sleeps to
// with clock_nanosleep it sends the one map request (the window manager maps a minimised
// window again on it) and flushes, and minimises the window again half a second later.
//   floor_window TITLE FIRST PERIOD COUNT
// shows it at the COUNT seconds FIRST, FIRST + PERIOD, ... (seconds since the epoch).
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

void SleepUntil(time_t second, long ns) {
    const timespec at{second, ns};
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
}

// Minimised as a client asks the window manager to (WM_CHANGE_STATE, IconicState).
void Minimise(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, xcb_atom_t changeState) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = changeState;
    e.data.data32[0] = 3;  // IconicState
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: floor_window TITLE FIRST PERIOD COUNT\n");
        return 2;
    }
    const char* title = argv[1];
    const time_t first = std::atol(argv[2]);
    const long period = std::atol(argv[3]);
    const int count = std::atoi(argv[4]);
    if (period <= 0 || count <= 0) return 2;

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "floor_window: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 100, 100, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      values);
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    const xcb_atom_t changeState = Atom(c, "WM_CHANGE_STATE");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, std::strlen(title), title);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::strlen(title), title);
    xcb_map_window(c, w);
    xcb_flush(c);
    SleepUntil(time(nullptr) + 1, 0);
    Minimise(c, screen->root, w, changeState);

    for (int k = 0; k < count; ++k) {
        const time_t second = first + period * k;
        if (second <= time(nullptr)) continue;
        SleepUntil(second, 0);
        xcb_map_window(c, w);
        xcb_flush(c);
        SleepUntil(second, 500000000);
        Minimise(c, screen->root, w, changeState);
    }
    xcb_disconnect(c);
    return 0;
}
