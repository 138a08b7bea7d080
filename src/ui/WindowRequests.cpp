// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowRequests.h"

#include <xcb/xcb.h>
#include <QGuiApplication>

namespace zorelik {

void SendWindowRequests() {
    // Other platforms (offscreen, Wayland) send theirs as they come, or have none.
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* c = x11 ? x11->connection() : nullptr) xcb_flush(c);
}

}  // namespace zorelik
