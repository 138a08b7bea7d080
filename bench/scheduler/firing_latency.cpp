// SPDX-License-Identifier: GPL-3.0-or-later
// Firing latency of the scheduler with the real clock, tick timer and launcher (the windows
// and the signal are stand-ins): FIRINGS rules fire at the start of the next minutes and start
// bench_stamp, which records its own start. Prints each firing's delay after its minute.
//   build-ci/bench/scheduler/bench_firing_latency [FIRINGS=5]
#include "platform/linux/AlignedSecondTimer.h"
#include "platform/linux/IntervalTimer.h"
#include "platform/linux/ProcessLauncher.h"
#include "platform/linux/SystemClock.h"
#include "rules/AppError.h"
#include "support/PortRig.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace zorelik;
using namespace zorelik::test;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int firings = argc > 1 ? std::atoi(argv[1]) : 5;
    const QString stamp = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_stamp");
    QTemporaryDir dir;
    const QString stamps = dir.filePath(QStringLiteral("stamps"));

    // The real clock, tick timer, repetition timer and launcher; the rest stand-ins.
    PortRig<ProcessLauncher, FakeWindows, SystemClock, AlignedSecondTimer, IntervalTimer> rig;
    rig.store.RuleCount = MaxRules;
    RuleStore& store = rig.store;

    // A whole minute at least 20 s away, then one rule for each following minute; the rest of
    // the 21 enabled rules never hold.
    const qint64 first = (QDateTime::currentSecsSinceEpoch() + 20) / 60 * 60 + 60;
    for (int i = 0; i < MaxRules; ++i) {
        if (i < firings) {
            const QString hm =
                QDateTime::fromSecsSinceEpoch(first + 60 * i).toString(QStringLiteral("HHmm"));
            store.Rules[i] =
                QStringLiteral("F%1,T,%2-%2,0:1111111,0,0,1:%3 %4").arg(i).arg(hm, stamp, stamps);
        } else {
            store.Rules[i] = QStringLiteral("Q%1,T,0000-2359,0:0000000,0,0,1:").arg(i);
        }
    }
    rig.timer1.onTimeout = [&] {
        try {
            rig.scheduler.Tick();
        } catch (const AppError& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        if (QDateTime::currentSecsSinceEpoch() > first + 60 * (firings - 1) + 2) app.quit();
    };
    rig.timer1.setEnabled(true);
    app.exec();

    QFile f(stamps);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no rule fired\n");
        return 1;
    }
    double worst = 0;
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        const qint64 ns = line.toLongLong();
        const double late = double(ns - (first + 60 * n) * 1000000000LL) / 1e6;
        worst = std::max(worst, late);
        std::printf("firing %d: %.3f ms after the minute\n", ++n, late);
    }
    std::printf("firings %d  largest %.3f ms\n", n, worst);
    return 0;
}
