#pragma once

#include "platform/Timer.h"

#include <QTimer>

namespace zorelik {

// Timer1: ticks at the start of every wall-clock second (every interval, counted from the
// epoch), re-armed from the clock on each tick so that it neither drifts nor makes up missed
// ticks, and finds its step again within one interval after the clock is set or the machine
// resumes.
class AlignedSecondTimer : public Timer {
  public:
    AlignedSecondTimer();
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    void setInterval(int ms) override;
    int interval() const override { return interval_; }

  private:
    void arm();
    void expired();

    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = false;
    qint64 due_ = 0;  // ms since the epoch of the next tick
};

}  // namespace zorelik
