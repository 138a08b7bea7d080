// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/AlignedSecondTimer.h"

#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace zorelik {

namespace {

timespec FromNs(std::int64_t ns) {
    return timespec{time_t(ns / 1000000000), long(ns % 1000000000)};
}

std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

AlignedSecondTimer::AlignedSecondTimer() {
    // The thread that owns the tick waits for it with the least slack the kernel allows, so
    // that a firing starts as close to its second as the machine can wake.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    create();
}

bool AlignedSecondTimer::create() {
    fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) {
        std::perror("zorelik: timerfd_create");
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    notifier_->setEnabled(false);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { expired(); });
    return true;
}

AlignedSecondTimer::~AlignedSecondTimer() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void AlignedSecondTimer::setEnabled(bool on) {
    if (on == enabled_) return;
    // No kernel timer to be had (at creation, say, all descriptors were taken): try again now,
    // and stay off when there is still none.
    if (on && fd_ < 0 && !create()) return;
    enabled_ = on;
    if (on) {
        arm();
    } else {
        disarm();
    }
}

void AlignedSecondTimer::setInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    if (enabled_) arm();
}

void AlignedSecondTimer::arm() {
    if (fd_ < 0) return;
    if (interval_ <= 0) {
        disarm();
        return;
    }
    const std::int64_t step = periodNs();
    armAt((NowNs() / step + 1) * step);
}

void AlignedSecondTimer::armAt(std::int64_t firstNs) {
    itimerspec spec{};
    spec.it_interval = FromNs(periodNs());
    spec.it_value = FromNs(firstNs);
    timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
    notifier_->setEnabled(true);
}

void AlignedSecondTimer::sleepUntil(std::int64_t epochSecond) {
    if (!enabled_ || fd_ < 0 || interval_ <= 0) return;
    const std::int64_t at = epochSecond * 1000000000;
    // Re-arming drops an expiry that has come but is not read yet: leave the period alone
    // unless the second asked for lies past the next expiry.
    if (at <= NowNs() + periodNs()) return;
    armAt(at);
}

void AlignedSecondTimer::wake() {
    if (!enabled_ || fd_ < 0 || interval_ <= 0) return;
    itimerspec left{};
    if (timerfd_gettime(fd_, &left) != 0) return;
    // Within one period the next expiry is the next step already; an expiry that has come
    // and waits to be read shows as none left and is kept.
    const std::int64_t leftNs =
        std::int64_t(left.it_value.tv_sec) * 1000000000 + left.it_value.tv_nsec;
    if (leftNs > periodNs()) arm();
}

void AlignedSecondTimer::disarm() {
    if (fd_ < 0) return;
    const itimerspec off{};
    timerfd_settime(fd_, 0, &off, nullptr);
    notifier_->setEnabled(false);
}

void AlignedSecondTimer::expired() {
    std::uint64_t expirations = 0;
    if (::read(fd_, &expirations, sizeof expirations) < 0) {
        if (errno != ECANCELED) return;  // nothing due after all
        arm();                           // the clock was set: take up the step from the new time
    }
    if (onTimeout) onTimeout();  // once, however many periods have passed
}

}  // namespace zorelik
