// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/IntervalTimer.h"

namespace zorelik {

IntervalTimer::IntervalTimer() {
    // Repetitions are minutes apart; a coarse timer could be off by seconds.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval_);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTimeout) onTimeout();
    });
}

void IntervalTimer::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    apply();
}

void IntervalTimer::setInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    timer_.stop();  // a new interval starts a new period
    apply();
}

void IntervalTimer::apply() {
    if (enabled_ && interval_ > 0) {
        if (!timer_.isActive()) timer_.start(interval_);
    } else {
        timer_.stop();
    }
}

}  // namespace zorelik
