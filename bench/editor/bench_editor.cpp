// SPDX-License-Identifier: GPL-3.0-or-later
// A keystroke in the rule name with 21 rules stored, from the key event until the settings
// file is durable on disk, and 200 characters typed at 20 per second.
//   build-ci/bench/editor/bench_editor [--benchmark_repetitions=5]
// BENCH_DIR chooses the folder for the settings file (default: a fresh one under /tmp).
#include "platform/linux/LinuxSettingsLocation.h"
#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "rules/UserOptions.h"
#include "ui/RuleEditor.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <vector>

using namespace zorelik;

namespace {

// The editor with 21 rules of 200 characters, rule 0 shown, saves on.
struct Fixture {
    QTemporaryDir dir{qEnvironmentVariable("BENCH_DIR", QDir::tempPath()) +
                      QStringLiteral("/bench-XXXXXX")};
    RuleStore store;
    UserOptions options{true, false, QStringLiteral("/usr/bin/tv"), QStringLiteral("TV")};
    LinuxSettingsLocation location;
    Settings settings{store, options, dir.filePath(QStringLiteral("zorelik")), location};
    RuleEditor editor{store, settings, options};
    QLineEdit* name = editor.findChild<QLineEdit*>(QStringLiteral("EventName"));

    Fixture() {
        for (int i = 0; i < MaxRules; ++i) {
            store.AppendRule();
            QString r = QStringLiteral(
                            "Правило %1,T,0700-0715,0:1111100,1:/home/u/sounds/ring.wav,1:3;5,"
                            "1:/usr/bin/prog ")
                            .arg(i + 1);
            store.Rules[i] = r + QString(200 - r.size(), u'ж');
            editor.addRuleRow(QStringLiteral("Правило %1").arg(i + 1), true);
        }
        editor.selectRuleRow(0);
        editor.ShowRule(0);
        settings.AppRunning = true;
        name->end(false);
    }

    void key(int k, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(name, &press);
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_KeystrokeToDurableFile(benchmark::State& state) {
    Fixture f;
    std::vector<double> ms;
    bool add = true;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // A letter, then its deletion: the name stays the same length over the run.
        if (add)
            f.key(Qt::Key_unknown, QStringLiteral("ы"));
        else
            f.key(Qt::Key_Backspace, QString());
        ms.push_back(t.nsecsElapsed() / 1e6);
        add = !add;
    }
    state.counters["median_ms"] = Median(ms);
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
}
BENCHMARK(BM_KeystrokeToDurableFile)->Unit(benchmark::kMillisecond)->Iterations(200);

// Keys arrive through the event loop every 50 ms; the lag is how late each one is handled.
void BM_Typing200At20PerSecond(benchmark::State& state) {
    for (auto _ : state) {
        Fixture f;
        QElapsedTimer clock;
        std::vector<double> lag;
        int sent = 0;
        QTimer timer;
        QEventLoop loop;
        timer.setTimerType(Qt::PreciseTimer);
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const double due = (sent + 1) * 50.0;
            f.key(Qt::Key_unknown, QString(QChar(u'а' + sent % 32)));
            lag.push_back(clock.nsecsElapsed() / 1e6 - due);
            if (++sent == 200) loop.quit();
        });
        timer.start(50);
        loop.exec();
        const double total = clock.nsecsElapsed() / 1e6;
        state.counters["max_lag_ms"] = *std::max_element(lag.begin(), lag.end());
        state.counters["last_lag_ms"] = lag.back();
        state.counters["seconds"] = total / 1000.0;
        state.counters["name_length"] = double(f.name->text().size());
    }
}
BENCHMARK(BM_Typing200At20PerSecond)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
