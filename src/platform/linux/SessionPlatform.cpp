// SPDX-License-Identifier: GPL-3.0-or-later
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
    // With the user's choice of Wayland and an X server offered, other programs' windows can
    // still be found on X.
    waylandOnly_ = platformName && std::strcmp(platformName, "wayland") == 0 && !Set("DISPLAY");
}

void SessionPlatform::tellLimits() const {
    if (waylandOnly_)
        std::fputs(
            "zorelik: running on Wayland without an X server: windows cannot be looked up or "
            "closed by their title (a TV program that a rule started is still ended when the "
            "rule's time is over), and the window cannot be brought in front of other windows; "
            "start the session's Xwayland and set DISPLAY for these\n",
            stderr);
}

}  // namespace zorelik
