/*
 * Sets the initial state in a window's WM_HINTS to iconic through the application's own X11
 * connection.
 */
#include "platform/linux/IconicStart.h"

#include <xcb/xcb_icccm.h>
#include <QGuiApplication>

namespace zorelik {

void SetInitiallyIconic(std::uintptr_t nativeWindow) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !nativeWindow) return;
    xcb_connection_t* c = x11->connection();
    const auto window = static_cast<xcb_window_t>(nativeWindow);
    xcb_icccm_wm_hints_t hints{};
    // The hints are read first because setting them replaces the whole property; without any,
    // empty ones are used.
    if (!xcb_icccm_get_wm_hints_reply(c, xcb_icccm_get_wm_hints(c, window), &hints, nullptr))
        hints = {};
    xcb_icccm_wm_hints_set_iconic(&hints);
    xcb_icccm_set_wm_hints(c, window, &hints);
    xcb_flush(c);
}

}  // namespace zorelik
