#include "platform/linux/SessionPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zorelik {

namespace {

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

void SessionPlatform::choose() {
    if (Set("QT_QPA_PLATFORM") || !Set("WAYLAND_DISPLAY")) return;
    // Without DISPLAY, xcb cannot start; Qt alone would pick it when the session type is unset.
    setenv("QT_QPA_PLATFORM", Set("DISPLAY") ? "xcb" : "wayland", 1);
    chose_ = true;
}

void SessionPlatform::settle(const char* platformName) {
    if (chose_) unsetenv("QT_QPA_PLATFORM");
    if (platformName && std::strcmp(platformName, "wayland") == 0 && !Set("DISPLAY"))
        std::fputs(
            "zorelik: no X server in this Wayland session (DISPLAY is not set): the TV "
            "program's window cannot be looked up or closed, and the window cannot be brought "
            "in front of other windows; offer Xwayland for these\n",
            stderr);
}

}  // namespace zorelik
