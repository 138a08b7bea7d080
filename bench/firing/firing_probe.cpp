// SPDX-License-Identifier: GPL-3.0-or-later
// Watches a firing from outside the program, as the user's desktop sees it: prints one line per
// event with the wall-clock time in nanoseconds since the epoch.
//   map NS    the X server reported a window of that title mapped (another X client's view)
//   notify NS the notification server's window (of the title NOTIFY-TITLE, when given) mapped:
//             a notification is on screen
//   floor-map NS  a window of the title FLOOR-TITLE (when given) mapped: the floor program's
//             window (floor_window) shown
//   sound NS  the first loud sample after at least half a second of silence reached the sink's
//             monitor (stamped on arrival, moved back by the samples that came after it)
//   firing_probe TITLE OUT-FILE [NOTIFY-TITLE [FLOOR-TITLE]]      runs until killed
#include <xcb/xcb.h>

#include <poll.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex outMutex;
std::FILE* out = nullptr;

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

void Report(const char* what, long long ns) {
    const std::lock_guard lock(outMutex);
    std::fprintf(out, "%s %lld\n", what, ns);
    std::fflush(out);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

std::string Title(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netName, xcb_atom_t utf8) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, netName, utf8, 0, 256), nullptr);
    std::string s;
    if (r)
        s.assign(static_cast<const char*>(xcb_get_property_value(r)),
                 size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return s;
}

// Every window of the title among the root's children and grandchildren (under a frame).
void Watch(xcb_connection_t* c, xcb_window_t root, const std::string& title, xcb_atom_t netName,
           xcb_atom_t utf8, std::set<xcb_window_t>& watched) {
    std::vector<xcb_window_t> todo{root};
    for (int depth = 0; depth < 2; ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t parent : todo) {
            auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
            if (!r) continue;
            const xcb_window_t* kids = xcb_query_tree_children(r);
            for (int k = 0; k < xcb_query_tree_children_length(r); ++k) {
                next.push_back(kids[k]);
                if (watched.count(kids[k]) || Title(c, kids[k], netName, utf8) != title) continue;
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, kids[k], XCB_CW_EVENT_MASK, &mask);
                watched.insert(kids[k]);
                if (std::getenv("FIRING_PROBE_DEBUG"))
                    std::fprintf(stderr, "watching 0x%x at %lld\n", kids[k], NowNs());
            }
            std::free(r);
        }
        todo = std::move(next);
    }
    xcb_flush(c);
}

void WatchMaps(const std::string& title, const std::string& notifyTitle,
               const std::string& floorTitle) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "firing_probe: no X display\n");
        std::exit(1);
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    std::set<xcb_window_t> watched, notifyWatched, floorWatched;
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    long long lastWatch = 0;
    for (;;) {
        // Events that came in with a reply wait in xcb's queue, not on the socket: take them
        // before waiting, or they would be seen only at the next wake-up.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const long long now = NowNs();
            if (std::getenv("FIRING_PROBE_DEBUG"))
                std::fprintf(stderr, "event %d at %lld\n", e->response_type & 0x7F, now);
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (m->event == m->window && watched.count(m->window)) Report("map", now);
                if (m->event == m->window && notifyWatched.count(m->window)) Report("notify", now);
                if (m->event == m->window && floorWatched.count(m->window))
                    Report("floor-map", now);
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c)) return;
        // New windows of the title: looked for now and then (a firing maps one that exists).
        if (NowNs() - lastWatch > (watched.empty() ? 200000000LL : 5000000000LL)) {
            Watch(c, root, title, netName, utf8, watched);
            if (!notifyTitle.empty()) Watch(c, root, notifyTitle, netName, utf8, notifyWatched);
            if (!floorTitle.empty()) Watch(c, root, floorTitle, netName, utf8, floorWatched);
            lastWatch = NowNs();
            continue;
        }
        ::poll(&p, 1, 100);
    }
}

void WatchSound() {
    constexpr int Rate = 44100;
    // The recording's latency is also the sink's block: a sound waits up to one block for
    // the sink's next pass. FIRING_PROBE_LATENCY_US makes it finer (at least 500) for all.
    const char* wanted = std::getenv("FIRING_PROBE_LATENCY_US");
    const long us = std::max(500L, wanted ? std::atol(wanted) : 2000L);
    const std::string command =
        "exec parecord --raw -d testsink.monitor --format=float32le --rate=44100 --channels=1 "
        "--latency=" +
        std::to_string(us * Rate / 1000000 * long(sizeof(float)));
    std::FILE* rec = ::popen(command.c_str(), "r");
    if (!rec) return;
    std::vector<float> buf(Rate / 100);
    long long quiet = Rate;  // samples since the last loud one
    for (;;) {
        const size_t n = std::fread(buf.data(), sizeof(float), buf.size() / 4, rec);
        if (n == 0) return;
        const long long now = NowNs();
        for (size_t i = 0; i < n; ++i) {
            if (std::fabs(buf[i]) > 0.02f) {
                if (quiet >= Rate / 2) Report("sound", now - (long long)((n - i) * 1e9 / Rate));
                quiet = 0;
            } else {
                ++quiet;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: firing_probe TITLE OUT-FILE [NOTIFY-TITLE [FLOOR-TITLE]]\n");
        return 2;
    }
    out = std::fopen(argv[2], "a");
    if (!out) return 3;
    std::thread sound(WatchSound);
    sound.detach();
    WatchMaps(argv[1], argc > 3 ? argv[3] : "", argc > 4 ? argv[4] : "");
    return 0;
}
