// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Timer.h"

#include <QSocketNotifier>
#include <cstdint>
#include <memory>

namespace zorelik {

// Timer1: ticks at the start of every wall-clock second (every interval, counted from the
// epoch). A kernel timer on the real-time clock keeps the step: it does not drift, expirations
// missed while the program was busy give one tick, not a burst, and when the clock is set or
// the machine resumes the next tick comes at once and the step is taken up again.
class AlignedSecondTimer : public Timer {
  public:
    AlignedSecondTimer();
    ~AlignedSecondTimer() override;
    AlignedSecondTimer(const AlignedSecondTimer&) = delete;
    AlignedSecondTimer& operator=(const AlignedSecondTimer&) = delete;

    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    void setInterval(int ms) override;
    int interval() const override { return interval_; }

    // While on: the next tick comes at that whole second (from the epoch) and no sooner, the
    // period goes on from there. A second not after the next one changes nothing.
    void sleepUntil(std::int64_t epochSecond);
    // While on and sleeping past the next whole second: the next tick comes at that second.
    void wake();

  private:
    bool create();
    void arm();
    void armAt(std::int64_t firstNs);
    std::int64_t periodNs() const { return std::int64_t(interval_) * 1000000; }
    void disarm();
    void expired();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    int interval_ = 1000;
    bool enabled_ = false;
};

}  // namespace zorelik
