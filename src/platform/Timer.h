// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace zorelik {

// A timer of the user-interface thread (Timer1, Timer2). Switching it on starts a new period;
// switching it on while on changes nothing; a new interval while on starts a new period, the
// same interval changes nothing. onTimeout runs once per period on the UI thread. When the
// platform has no timer left to give, switching on leaves it off (enabled() stays false).
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;

    std::function<void()> onTimeout;
};

}  // namespace zorelik
