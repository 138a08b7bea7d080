// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-process figures of a tray program under a real X server with a tray host:
//   shell_probe dock PROGRAM [RUNS]   time from start to the icon docked in the tray
//   shell_probe rss PROGRAM [SECONDS] resident memory once it has idled in the tray
// Each run starts a copy of PROGRAM in a fresh folder (its own settings file).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ClassOf(xcb_connection_t* c, xcb_window_t w) {
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
    std::string s;
    if (r)
        s.assign(static_cast<const char*>(xcb_get_property_value(r)),
                 size_t(xcb_get_property_value_length(r)));
    free(r);
    const size_t nul = s.find('\0');
    return nul == std::string::npos ? s : s.substr(0, nul);
}

bool Viewable(xcb_connection_t* c, xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    free(r);
    return v;
}

// A mapped window of the given instance name inside the tray host's window.
bool Docked(xcb_connection_t* c, xcb_window_t w, const std::string& name, bool inTray) {
    const std::string cls = ClassOf(c, w);
    if (cls == "panel") inTray = true;
    if (inTray && cls == name && Viewable(c, w)) return true;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree) return false;
    bool found = false;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
        found = Docked(c, kids[i], name, inTray);
    free(tree);
    return found;
}

struct Run {
    pid_t pid = -1;
    fs::path dir;
};

// started: when the program's process was spawned (its copy made before, so that the copy of a
// large build is not counted as its start).
Run Start(const fs::path& program, Clock::time_point* started = nullptr) {
    Run run;
    char tmpl[] = "/tmp/shell-probe.XXXXXX";
    run.dir = mkdtemp(tmpl);
    const fs::path copy = run.dir / program.filename();
    fs::copy_file(program, copy);
    fs::permissions(copy, fs::perms::owner_all);
    // The program's sound module, where it looks beside itself (the bare program has none).
    const fs::path modules = program.parent_path() / "lib";
    if (fs::exists(modules)) fs::create_directory_symlink(modules, run.dir / "lib");
    const std::string path = copy.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    if (started) *started = Clock::now();
    posix_spawn(&run.pid, path.c_str(), nullptr, nullptr, argv, environ);
    return run;
}

void Stop(Run& run) {
    kill(run.pid, SIGTERM);
    waitpid(run.pid, nullptr, 0);
    fs::remove_all(run.dir);
}

long StatusKb(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s dock|rss PROGRAM [N]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const fs::path program = fs::absolute(argv[2]);
    const std::string name = program.filename().string();
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    if (mode == "dock") {
        const int runs = argc > 3 ? std::atoi(argv[3]) : 10;
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            Clock::time_point t0;
            Run run = Start(program, &t0);
            while (!Docked(c, root, name, false)) {
                if (Clock::now() - t0 > std::chrono::seconds(10)) break;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            Stop(run);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%s: start to icon docked, %d runs: median %.1f ms, min %.1f, max %.1f\n",
                    name.c_str(), runs, ms[ms.size() / 2], ms.front(), ms.back());
    } else {
        const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
        Run run = Start(program);
        while (!Docked(c, root, name, false))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::printf("%s: after %d s in the tray: VmRSS %ld kB, RssAnon %ld kB\n", name.c_str(),
                    seconds, StatusKb(run.pid, "VmRSS:"), StatusKb(run.pid, "RssAnon:"));
        Stop(run);
    }
    xcb_disconnect(c);
    return 0;
}
