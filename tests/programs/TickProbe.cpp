// SPDX-License-Identifier: GPL-3.0-or-later
// The real tick (the aligned Timer1 on the system clock) driving the scheduler with one TV rule
// given on the command line. Prints one line per event, with the wall time the program sees:
//   tick <time>   every Timer1 tick
//   fired <time>  the rule's rising edge
//   closed <time> its falling edge (the TV window is closed)
//   zone <time>   the local time zone's file has changed, and the zone has been read again
// The clock test runs it under libfaketime and moves the wall clock under it.

#include "platform/TopLevelWindows.h"
#include "platform/linux/AlignedSecondTimer.h"
#include "platform/linux/IntervalTimer.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/ZoneWatch.h"
#include "rules/AppError.h"
#include "support/PortRig.h"

#include <QCoreApplication>
#include <cstdio>

using namespace zorelik;

namespace {

void Say(const char* what) {
    std::printf(
        "%s %s\n", what,
        qPrintable(SystemClock().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))));
    std::fflush(stdout);
}

struct OneTVWindow : TopLevelWindows {
    std::vector<WindowId> enumerate() override { return {1}; }
    QString title(WindowId) override { return QStringLiteral("TV"); }
    bool exists(WindowId w) override { return w == 1; }
    WindowId foreground() override { return 0; }
    void setForeground(WindowId) override {}
    void close(WindowId) override { Say("closed"); }
};
}  // namespace

int main(int argc, char** argv) {
    ZoneWatch::NameZoneFile();
    QCoreApplication app(argc, argv);
    ZoneWatch zone;
    QObject::connect(&zone, &ZoneWatch::changed, [] { Say("zone"); });
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s HHMM-HHMM\n", argv[0]);
        return 2;
    }
    // The real clock and timers; no TV program is set, so nothing is started.
    test::PortRig<test::FakeLauncher, OneTVWindow, SystemClock, AlignedSecondTimer, IntervalTimer>
        rig;
    rig.options.tvTitle = QStringLiteral("TV");
    rig.list.row = 0;
    rig.list.onShow = [](int) { Say("fired"); };
    rig.addRule(QStringLiteral("Probe,T,") + QString::fromLocal8Bit(argv[1]) +
                QStringLiteral(",0:1111111,0,0,0:1"));
    rig.timer1.onTimeout = [&] {
        Say("tick");
        try {
            rig.scheduler.Tick();
        } catch (const AppError& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    };
    rig.timer2.onTimeout = [&] { rig.scheduler.RepetitionDue(); };
    rig.timer1.setEnabled(true);
    return app.exec();
}
