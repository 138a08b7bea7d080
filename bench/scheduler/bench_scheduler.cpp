// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one tick's evaluation: CheckRules over 21 enabled rules in a steady state (no
// edge, as on almost every tick), and the whole tick (Timer1Timer) around it.
//   build-ci/bench/scheduler/bench_scheduler [--benchmark_repetitions=5]
#include "platform/linux/SystemClock.h"
#include "support/PortRig.h"

#include <benchmark/benchmark.h>

using namespace zorelik;
using namespace zorelik::test;

namespace {

// Every kind of rule the editor writes, all enabled: weekly and dated, before, inside and
// after their windows, with signals, repetitions, programs and TV channels. The scheduler on
// fakes, or on the system clock.
template <class ClockPort = FakeClock>
struct Fixture : PortRig<FakeLauncher, FakeWindows, ClockPort> {
    Fixture() {
        if constexpr (std::is_same_v<ClockPort, FakeClock>)
            this->clock.set(QDateTime(QDate(2024, 1, 3), QTime(12, 30, 15, 250)));
        const QStringList kinds = {
            "Будильник %1,T,0700-0715,0:1111100,1:/home/u/sounds/ring.wav,1:3;5,1:/usr/bin/news "
            "--min",
            "Обед %1,T,1200-1300,0:1111111,0,0,0:7",
            "Вечер %1,T,2100-2130,1:01.02.2000-28.02.2030,0,0,0:12",
            "Отпуск %1,T,0000-2359,1:01.07.2024-31.07.2024,1:/home/u/a.wav,0,1:/usr/bin/xclock",
            "Выходные %1,T,0900-1000,0:0000011,0,1:2;10,1:/usr/bin/prog a b c",
        };
        this->store.RuleCount = MaxRules;
        for (int i = 0; i < MaxRules; ++i) {
            this->store.Rules[i] = kinds[i % kinds.size()].arg(i + 1);
        }
        this->scheduler.CheckRules();  // settle: the edges happen once, not in the loop
        this->list.row = 1;
    }
};

void BM_CheckRules21Enabled(benchmark::State& state) {
    Fixture<> f;
    for (auto _ : state) benchmark::DoNotOptimize(f.scheduler.CheckRules());
}
BENCHMARK(BM_CheckRules21Enabled);

void BM_Timer1Timer21Enabled(benchmark::State& state) {
    Fixture<> f;
    for (auto _ : state) f.scheduler.Tick();
}
BENCHMARK(BM_Timer1Timer21Enabled);

// As the program runs it: the local clock read for every rule.
void BM_CheckRules21EnabledSystemClock(benchmark::State& state) {
    Fixture<SystemClock> f;
    for (auto _ : state) benchmark::DoNotOptimize(f.scheduler.CheckRules());
}
BENCHMARK(BM_CheckRules21EnabledSystemClock);

}  // namespace

BENCHMARK_MAIN();
