#include "platform/linux/AlignedSecondTimer.h"

#include <QDateTime>

namespace zorelik {

AlignedSecondTimer::AlignedSecondTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { expired(); });
}

void AlignedSecondTimer::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (on) {
        arm();
    } else {
        timer_.stop();
    }
}

void AlignedSecondTimer::setInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    if (!enabled_) return;
    if (ms > 0) {
        arm();
    } else {
        timer_.stop();
    }
}

void AlignedSecondTimer::arm() {
    if (interval_ <= 0) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    due_ = (now / interval_ + 1) * interval_;
    timer_.start(int(due_ - now));
}

void AlignedSecondTimer::expired() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The monotonic timer can run a little ahead of the wall clock; a tick must not come just
    // before its second. A larger gap means the clock was set back: tick now and step anew.
    if (now < due_ && due_ - now <= interval_) {
        timer_.start(int(due_ - now));
        return;
    }
    // Armed before the handler runs, so that ticks keep coming while it waits in a nested loop.
    arm();
    if (onTimeout) onTimeout();
}

}  // namespace zorelik
