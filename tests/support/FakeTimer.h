// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Timer.h"

namespace zorelik::test {

// A timer that runs only when the test says so (fire()), and tells what was asked of it.
class FakeTimer : public Timer {
  public:
    void setEnabled(bool on) override {
        if (on && noTimerLeft) return;
        if (on && !enabled_) ++starts;
        enabled_ = on;
    }
    bool enabled() const override { return enabled_; }
    void setInterval(int ms) override {
        if (ms != interval_ && enabled_) ++starts;
        interval_ = ms;
    }
    int interval() const override { return interval_; }

    // One period has elapsed: runs the handler if the timer is on.
    void fire() {
        if (enabled_ && onTimeout) onTimeout();
    }

    int starts = 0;            // how many times a new period was started
    bool noTimerLeft = false;  // the platform has none to give: switching on fails

  private:
    bool enabled_ = false;
    int interval_ = 1000;
};

}  // namespace zorelik::test
