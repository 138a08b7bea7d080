// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's costs: a full save of 21 long rules (durable on disk), the load of that
// file, and splitting one rule text field by field.
//   build-ci/bench/rules/bench_rules [--benchmark_repetitions=5]
// BENCH_DIR chooses the folder for the file (default: a fresh one under /tmp).
#include "platform/linux/LinuxSettingsLocation.h"
#include "rules/Profile.h"
#include "rules/RuleList.h"
#include "rules/RuleText.h"
#include "rules/Settings.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QTemporaryDir>

using namespace zorelik;

namespace {

// The editor's list, which the load fills: here it keeps nothing.
struct QuietList : RuleList {
    void addRuleRow(const QString&, bool) override {}
    void selectRuleRow(int) override {}
    int selectedRow() const override { return -1; }
    void ShowRule(int) override {}
    void showRuleState(const QString&) override {}
    void setRingOnEvent(bool) override {}
};

QString ruleOf200(int i) {
    QString r =
        QStringLiteral(
            "Правило %1,T,0700-0715,0:1111100,1:/home/u/sounds/ring.wav,1:3;5,1:/usr/bin/prog ")
            .arg(i);
    return r + QString(200 - r.size(), u'ж');
}

struct Fixture {
    QTemporaryDir dir{qEnvironmentVariable("BENCH_DIR", QDir::tempPath()) +
                      QStringLiteral("/bench-XXXXXX")};
    RuleStore store;
    // The TV window's two fields are saved too, as in the running program.
    UserOptions options{true, false, QStringLiteral("/usr/bin/tv"), QStringLiteral("TV")};
    QuietList list;
    LinuxSettingsLocation location;
    Settings settings{store, options, dir.filePath(QStringLiteral("zorelik")), location};
    Fixture() {
        for (int i = 0; i < MaxRules; ++i) {
            store.AppendRule();
            store.Rules[i] = ruleOf200(i + 1);
        }
        settings.AppRunning = true;
        settings.SaveSettings();
    }
};

void SaveSettings21Rules(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) f.settings.SaveSettings();
}
BENCHMARK(SaveSettings21Rules)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadSettings21Rules(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        RuleStore store;
        Settings s(store, f.options, f.dir.filePath(QStringLiteral("zorelik")), f.location);
        s.LoadSettings(f.list, {});
        benchmark::DoNotOptimize(store.RuleCount);
    }
}
BENCHMARK(LoadSettings21Rules)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Every field of a whole rule, in the order and with the delimiters the readers use.
template <auto extract>
void SplitWholeRule(benchmark::State& state) {
    const QString text = QStringLiteral(
        "Утренний сигнал,T,0700-0715,0:1111111,1:/home/u/sounds/ring.wav,1:3;5,1:/usr/bin/news "
        "--min");
    for (auto _ : state) {
        int p = 1;
        for (QStringView d :
             {u",", u",", u"-", u",", u":", u",", u",:", u",", u",:", u";", u",", u":"})
            benchmark::DoNotOptimize(extract(text, p, d));
        benchmark::DoNotOptimize(text.mid(p - 1));
    }
}
BENCHMARK(SplitWholeRule<ExtractField>)->Name("SplitWholeRule")->Unit(benchmark::kNanosecond);
BENCHMARK(SplitWholeRule<ExtractFieldView>)
    ->Name("SplitWholeRuleViews")
    ->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
