// The tick timer's lateness after the start of each wall-clock second, with the real adapter
// on an otherwise idle event loop. Prints the median, p99 and largest lateness in ms.
//   build/bench/scheduler/bench_tick_lateness [TICKS=600]
#include "platform/linux/AlignedSecondTimer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 600;
    std::vector<double> lateMs;
    zorelik::AlignedSecondTimer timer;
    timer.onTimeout = [&] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        lateMs.push_back(now.tv_nsec / 1e6);
        if (int(lateMs.size()) == ticks) app.quit();
    };
    timer.setEnabled(true);
    app.exec();
    std::sort(lateMs.begin(), lateMs.end());
    const auto at = [&](double q) { return lateMs[size_t(q * double(lateMs.size() - 1))]; };
    std::printf("ticks %zu  median %.3f ms  p99 %.3f ms  max %.3f ms\n", lateMs.size(), at(0.5),
                at(0.99), lateMs.back());
    return 0;
}
