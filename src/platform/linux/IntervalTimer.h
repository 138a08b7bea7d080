// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Timer.h"

#include <QTimer>

namespace zorelik {

// A periodic timer (Timer2). Switching it on while on, or setting the interval it already has,
// keeps the running period; an interval of 0 or less keeps it from running.
class IntervalTimer : public Timer {
  public:
    IntervalTimer();
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    void setInterval(int ms) override;
    int interval() const override { return interval_; }

    int remainingTimeMs() const { return timer_.remainingTime(); }  // -1 when not running

  private:
    void apply();

    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = false;
};

}  // namespace zorelik
