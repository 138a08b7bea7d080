// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/AppError.h"
#include "rules/RuleStore.h"
#include "rules/UserOptions.h"
#include "scheduler/Scheduler.h"
#include "support/FakeAppShell.h"
#include "support/FakeClock.h"
#include "support/FakeKeepAlive.h"
#include "support/FakeLauncher.h"
#include "support/FakeRuleList.h"
#include "support/FakeSignal.h"
#include "support/FakeTimer.h"
#include "support/FakeWindows.h"

#include <QStringList>
#include <type_traits>

namespace zorelik::test {

// The scheduler on the ports a test or a benchmark chooses: fakes by default, the real ones
// where it wants them (the launcher, the windows, the clock, the timers). The editor's list
// and the settings' save gate are plain doubles. Its two timers are routed as the program
// routes them: an error ends the handler and is recorded in place of the error report.
template <class Launcher = FakeLauncher, class Windows = FakeWindows, class ClockPort = FakeClock,
          class Timer1 = FakeTimer, class Timer2 = FakeTimer>
struct PortRig {
    RuleStore store;
    UserOptions options;
    FakeRuleList list;
    FakeSaveGate saves;
    ClockPort clock;
    Timer1 timer1;
    Timer2 timer2;
    FakeAppShell shell;
    FakeSignal signal;
    Launcher launcher;
    Windows windows;
    FakeKeepAlive keepAlive;
    Scheduler scheduler{store, list, options, saves,
                        SchedulerPorts{clock, timer2, shell, signal, launcher, windows, keepAlive}};
    QStringList errors;
    QStringList actionFailures;  // the window's status line

    PortRig() {
        if constexpr (std::is_same_v<ClockPort, FakeClock>)
            clock.set(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));  // a Monday
        scheduler.SchedulerReady = true;
        scheduler.onActionFailed = [this](const QString& m) { actionFailures << m; };
        timer1.onTimeout = [this] { report([this] { scheduler.Tick(); }); };
        timer2.onTimeout = [this] { report([this] { scheduler.RepetitionDue(); }); };
        if constexpr (std::is_same_v<Timer1, FakeTimer>) timer1.setEnabled(true);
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
    void addRule(const QString& text) { store.Rules[store.AppendRule()] = text; }
    // The editor's delete: the store loses rule s, then the scheduler is told.
    void deleteRule(int s) {
        store.DeleteRule(s);
        scheduler.RuleDeleted(s);
    }
    // One tick of Timer1 at that moment (a fake clock and tick); the error it ended with, if
    // any.
    QString tickAt(const QDateTime& t) {
        clock.set(t);
        const qsizetype before = errors.size();
        timer1.fire();
        return errors.size() > before ? errors.last() : QString();
    }
    QString tickAt(const QTime& t) { return tickAt(QDateTime(clock.now().date(), t)); }
};

// The scheduler on fakes alone.
using SchedulerRig = PortRig<>;

}  // namespace zorelik::test
