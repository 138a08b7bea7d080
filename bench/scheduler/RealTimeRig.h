// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The scheduler with the real clock, tick timer, repetition timer and launcher; the windows,
// the signal and the screen-saver keep-alive are stand-ins.
#include "platform/linux/AlignedSecondTimer.h"
#include "platform/linux/IntervalTimer.h"
#include "platform/linux/ProcessLauncher.h"
#include "platform/linux/SystemClock.h"
#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "scheduler/Scheduler.h"
#include "support/FakeAppShell.h"
#include "support/FakeKeepAlive.h"
#include "support/FakeSchedulerHost.h"
#include "support/FakeSettingsLocation.h"
#include "support/FakeSignal.h"
#include "support/FakeWindows.h"
#include "support/QuietSettingsHost.h"

namespace zorelik::test {

// Builds a scheduler over one shared rule store, ready to tick as soon as it is constructed.
// Members are initialised in declaration order, so the store, settings and ports must stay above
// the scheduler that is built from them.
struct RealTimeRig {
    RuleStore store;
    QuietSettingsHost settingsHost;
    FakeSettingsLocation location;
    Settings settings{store, settingsHost, QStringLiteral("/nonexistent/zorelik"), location};
    FakeSchedulerHost host;
    SystemClock clock;
    // Not among the scheduler's ports: whoever uses the rig has to set its timeout handler to run
    // the tick, then enable it.
    AlignedSecondTimer timer1;
    IntervalTimer timer2;
    FakeAppShell shell;
    FakeSignal signal;
    ProcessLauncher launcher;
    FakeWindows windows;
    FakeKeepAlive keepAlive;
    Scheduler scheduler{store, settings.SchedulerReady, host,
                        SchedulerPorts{clock, timer2, shell, signal, launcher, windows, keepAlive}};

    RealTimeRig() {
        // Sets the count directly, without AppendRule; the rule texts are left for the user of the
        // rig to fill in.
        store.RuleCount = MaxRules;
        settings.SchedulerReady = true;
    }
};

}  // namespace zorelik::test
