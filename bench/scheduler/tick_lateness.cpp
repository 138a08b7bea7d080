// SPDX-License-Identifier: GPL-3.0-or-later
// The tick's lateness after the start of each wall-clock second and the CPU time it costs,
// with the real tick timer, clock and scheduler evaluating 21 enabled rules that never fire
// (the windows and the signal are stand-ins). Prints the median, p99 and largest lateness and
// the process's CPU time over the run.
//   build-ci/bench/scheduler/bench_tick_lateness [TICKS=600]
#include "platform/linux/AlignedSecondTimer.h"
#include "platform/linux/IntervalTimer.h"
#include "platform/linux/ProcessLauncher.h"
#include "platform/linux/SystemClock.h"
#include "support/PortRig.h"

#include <sys/resource.h>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace zorelik;
using namespace zorelik::test;

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 600;

    // The real clock, tick timer, repetition timer and launcher; the rest stand-ins.
    PortRig<ProcessLauncher, FakeWindows, SystemClock, AlignedSecondTimer, IntervalTimer> rig;
    rig.store.RuleCount = MaxRules;
    RuleStore& store = rig.store;
    for (int i = 0; i < MaxRules; ++i) {
        store.Rules[i] =
            i % 2 ? QStringLiteral("Q%1,T,0000-2359,0:0000000,1:/a.wav,1:3;5,0:7").arg(i)
                  : QStringLiteral("Q%1,T,0700-0800,1:01.01.2000-02.01.2000,0,0,1:x").arg(i);
    }
    rig.list.row = 0;

    std::vector<double> lateMs;
    const double cpuBefore = CpuSeconds();
    rig.timer1.onTimeout = [&] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        lateMs.push_back(double(now.tv_nsec) / 1e6);
        rig.scheduler.Tick();
        if (int(lateMs.size()) == ticks) app.quit();
    };
    rig.timer1.setEnabled(true);
    app.exec();
    const double cpu = CpuSeconds() - cpuBefore;

    std::sort(lateMs.begin(), lateMs.end());
    const auto at = [&](double q) { return lateMs[size_t(q * double(lateMs.size() - 1))]; };
    std::printf("ticks %zu  lateness median %.3f ms  p99 %.3f ms  largest %.3f ms  CPU %.3f s\n",
                lateMs.size(), at(0.5), at(0.99), lateMs.back(), cpu);
    return 0;
}
