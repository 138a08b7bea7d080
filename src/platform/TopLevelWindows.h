// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProcessId.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace zorelik {

using WindowId = std::uint32_t;  // 0: no window

// Top-level windows of the desktop (every client window, mapped or not).
class TopLevelWindows {
  public:
    virtual ~TopLevelWindows() = default;
    virtual std::vector<WindowId> enumerate() = 0;
    virtual QString title(WindowId w) = 0;
    // The process that says it owns the window (_NET_WM_PID); 0 when it says nothing.
    virtual ProcessId process(WindowId /*w*/) { return 0; }
    virtual bool exists(WindowId w) = 0;
    virtual WindowId foreground() = 0;
    virtual void setForeground(WindowId w) = 0;
    // A polite close request (what the window's own close box would send).
    virtual void close(WindowId w) = 0;
};

}  // namespace zorelik
