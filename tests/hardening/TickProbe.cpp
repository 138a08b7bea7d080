// SPDX-License-Identifier: GPL-3.0-or-later
// The real tick (the aligned Timer1 on the system clock) driving the scheduler with one TV rule
// given on the command line. Prints one line per event, with the wall time the program sees:
//   tick <time>   every Timer1 tick
//   fired <time>  the rule's rising edge
//   closed <time> its falling edge (the TV window is closed)
//   zone <time>   the local time zone's file has changed, and the zone has been read again
// The clock test runs it under libfaketime and moves the wall clock under it.

#include "platform/AppShell.h"
#include "platform/ScreenSaverKeepAlive.h"
#include "platform/ShellLauncher.h"
#include "platform/TopLevelWindows.h"
#include "platform/linux/AlignedSecondTimer.h"
#include "platform/linux/IntervalTimer.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/ZoneWatch.h"
#include "rules/AppError.h"
#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "rules/SettingsHost.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerHost.h"
#include "signal/SignalPort.h"
#include "support/SchedulerRig.h"

#include <QCoreApplication>
#include <cstdio>

using namespace zorelik;

namespace {

SystemClock wallClock;

void Say(const char* what) {
    std::printf("%s %s\n", what,
                qPrintable(wallClock.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))));
    std::fflush(stdout);
}

struct Shell : AppShell {
    bool trayActive() const override { return false; }
    bool trayAnimated() const override { return false; }
    void setTrayAnimated(bool) override {}
    void restoreApplication() override {}
    void minimizeApplication() override {}
    void bringToFront() override {}
    void processPendingEvents() override {}
};
struct Silence : SignalPort {
    void PlaySignal(const QString&) override {}
};
struct NoLaunch : ShellLauncher {
    ProcessId ShellLaunch(const QString&, const QString&, const QString&) override { return 0; }
};
struct OneTVWindow : TopLevelWindows {
    std::vector<WindowId> enumerate() override { return {1}; }
    QString title(WindowId) override { return QStringLiteral("TV"); }
    bool exists(WindowId w) override { return w == 1; }
    WindowId foreground() override { return 0; }
    void setForeground(WindowId) override {}
    void close(WindowId) override { Say("closed"); }
};
struct NoKeepAlive : ScreenSaverKeepAlive {
    void keepAlive(bool) override {}
};
struct Host : SchedulerHost {
    int selectedRow() const override { return 0; }
    void selectAndShowRule(int) override { Say("fired"); }
    void setGroupCaption(const QString&) override {}
    void holdSaves(bool) override {}
    void saveHeld() override {}
    bool screenSaverOff() const override { return false; }
    QString tvPath() const override { return {}; }  // no TV program: nothing is started
    QString tvTitle() const override { return QStringLiteral("TV"); }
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
    RuleStore store;
    test::QuietSettingsHost widgets;
    test::FakeSettingsLocation location;
    Settings settings(store, widgets, QStringLiteral("/nonexistent/zorelik"), location);
    Host host;
    Shell shell;
    Silence signal;
    NoLaunch launcher;
    OneTVWindow windows;
    NoKeepAlive keepAlive;
    IntervalTimer timer2;
    AlignedSecondTimer timer1;
    Scheduler scheduler(
        store, settings.SchedulerReady, host,
        SchedulerPorts{wallClock, timer2, shell, signal, launcher, windows, keepAlive});

    store.Rules[store.AppendRule()] = QStringLiteral("Probe,T,") + QString::fromLocal8Bit(argv[1]) +
                                      QStringLiteral(",0:1111111,0,0,0:1");
    settings.SchedulerReady = true;
    timer1.onTimeout = [&] {
        Say("tick");
        try {
            scheduler.Tick();
        } catch (const AppError& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    };
    timer2.onTimeout = [&] { scheduler.RepetitionDue(); };
    timer1.setEnabled(true);
    return app.exec();
}
