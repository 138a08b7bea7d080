// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/SchedulerRig.h"

namespace zorelik::test {

// The scheduler on fakes but for the ports a test wants real (the launcher, the windows).
template <class Launcher = FakeLauncher, class Windows = FakeWindows>
struct PortRig {
    RuleStore store;
    QuietSettingsHost settingsHost;
    FakeSettingsLocation location;
    Settings settings{store, settingsHost, QStringLiteral("/nonexistent/zorelik"), location};
    FakeSchedulerHost host;
    FakeClock clock{QDateTime(QDate(2024, 1, 1), QTime(8, 0))};
    FakeTimer timer2;
    FakeAppShell shell;
    FakeSignal signal;
    Launcher launcher;
    Windows windows;
    FakeKeepAlive keepAlive;
    Scheduler scheduler{store, settings.SchedulerReady, host,
                        SchedulerPorts{clock, timer2, shell, signal, launcher, windows, keepAlive}};

    PortRig() { settings.SchedulerReady = true; }
    void addRule(const QString& text) { store.Rules[store.AppendRule()] = text; }
    // One tick at that moment; the error it ended with, if any.
    QString tickAt(const QDateTime& t) {
        clock.set(t);
        try {
            scheduler.Tick();
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }
};

}  // namespace zorelik::test
