// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one tick's evaluation: CheckRules over 21 enabled rules in a steady state (no
// edge, as on almost every tick), and the whole tick (Timer1Timer) around it.
//   build-ci/bench/scheduler/bench_scheduler [--benchmark_repetitions=5]
#include "platform/linux/SystemClock.h"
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

#include <benchmark/benchmark.h>

using namespace zorelik;
using namespace zorelik::test;

namespace {

struct Fixture {
    explicit Fixture(Clock* realClock = nullptr);
    RuleStore store;
    QuietSettingsHost settingsHost;
    FakeSettingsLocation location;
    Settings settings{store, settingsHost, QStringLiteral("/nonexistent/zorelik"), location};
    FakeSchedulerHost host;
    FakeClock clock{QDateTime(QDate(2024, 1, 3), QTime(12, 30, 15, 250))};
    FakeTimer timer2;
    FakeAppShell shell;
    FakeSignal signal;
    FakeLauncher launcher;
    FakeWindows windows;
    FakeKeepAlive keepAlive;
    Scheduler scheduler;
};

// Every kind of rule the editor writes, all enabled: weekly and dated, before, inside and
// after their windows, with signals, repetitions, programs and TV channels.
Fixture::Fixture(Clock* realClock)
    : scheduler(store, settings.SchedulerReady, host,
                SchedulerPorts{realClock ? *realClock : clock, timer2, shell, signal, launcher,
                               windows, keepAlive}) {
    const QStringList kinds = {
        "Будильник %1,T,0700-0715,0:1111100,1:/home/u/sounds/ring.wav,1:3;5,1:/usr/bin/news --min",
        "Обед %1,T,1200-1300,0:1111111,0,0,0:7",
        "Вечер %1,T,2100-2130,1:01.02.2000-28.02.2030,0,0,0:12",
        "Отпуск %1,T,0000-2359,1:01.07.2024-31.07.2024,1:/home/u/a.wav,0,1:/usr/bin/xclock",
        "Выходные %1,T,0900-1000,0:0000011,0,1:2;10,1:/usr/bin/prog a b c",
    };
    store.RuleCount = MaxRules;
    for (int i = 0; i < MaxRules; ++i) {
        store.Rules[i] = kinds[i % kinds.size()].arg(i + 1);
    }
    settings.SchedulerReady = true;
    scheduler.CheckRules();  // settle: the edges happen once, not in the loop
    host.row = 1;
}

void BM_CheckRules21Enabled(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.scheduler.CheckRules());
}
BENCHMARK(BM_CheckRules21Enabled);

void BM_Timer1Timer21Enabled(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) f.scheduler.Tick();
}
BENCHMARK(BM_Timer1Timer21Enabled);

// As the program runs it: the local clock read for every rule.
void BM_CheckRules21EnabledSystemClock(benchmark::State& state) {
    SystemClock clock;
    Fixture f(&clock);
    for (auto _ : state) benchmark::DoNotOptimize(f.scheduler.CheckRules());
}
BENCHMARK(BM_CheckRules21EnabledSystemClock);

}  // namespace

BENCHMARK_MAIN();
