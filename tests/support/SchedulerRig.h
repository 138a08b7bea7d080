// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/AppError.h"
#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "scheduler/Scheduler.h"
#include "support/FakeAppShell.h"
#include "support/FakeClock.h"
#include "support/FakeKeepAlive.h"
#include "support/FakeLauncher.h"
#include "support/FakeSchedulerHost.h"
#include "support/FakeSettingsLocation.h"
#include "support/FakeSignal.h"
#include "support/FakeTimer.h"
#include "support/FakeWindows.h"
#include "support/QuietSettingsHost.h"

#include <QStringList>

namespace zorelik::test {

// A scheduler on fakes, its two timers routed as the main window routes them: an error ends
// the handler and is recorded in place of the error report.
struct SchedulerRig {
    RuleStore store;
    QuietSettingsHost settingsHost;
    FakeSettingsLocation location;
    Settings settings{store, settingsHost, QStringLiteral("/nonexistent/zorelik"), location};
    FakeSchedulerHost host;
    FakeClock clock{QDateTime(QDate(2024, 1, 1), QTime(8, 0))};  // a Monday
    FakeTimer timer1, timer2;
    FakeAppShell shell;
    FakeSignal signal;
    FakeLauncher launcher;
    FakeWindows windows;
    FakeKeepAlive keepAlive;
    Scheduler scheduler{store, settings.SchedulerReady, host,
                        SchedulerPorts{clock, timer2, shell, signal, launcher, windows, keepAlive}};
    QStringList errors;

    SchedulerRig() {
        settings.SchedulerReady = true;
        timer1.setEnabled(true);
        timer1.onTimeout = [this] { report([this] { scheduler.Tick(); }); };
        timer2.onTimeout = [this] { report([this] { scheduler.RepetitionDue(); }); };
    }

    template <class F>
    void report(F&& handler) {
        try {
            handler();
        } catch (const AppError& e) {
            errors << e.message();
        }
    }

    void setRules(const QStringList& texts) {
        store.RuleCount = int(texts.size());
        for (int i = 0; i < MaxRules; ++i) {
            store.Rules[i] = i < texts.size() ? texts[i] : QString();
            store.RuleActive[i] = false;
        }
    }
    // The editor's delete: the store loses rule s, then the scheduler is told.
    void deleteRule(int s) {
        store.DeleteRule(s);
        scheduler.RuleDeleted(s);
    }
    void tickAt(const QDateTime& t) {
        clock.set(t);
        timer1.fire();
    }
    void tickAt(const QTime& t) { tickAt(QDateTime(clock.now().date(), t)); }
};

}  // namespace zorelik::test
