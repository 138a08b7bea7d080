// SPDX-License-Identifier: GPL-3.0-or-later
// How quickly and how cheaply the signal sounds. Run inside the test desktop (it needs the
// sound server's test sink):
//   scripts/desktop.sh /tmp/zorelik-bench -- build-ci/bench/signal/bench_signal
#include "MonitorTap.h"
#include "platform/linux/QtSoundDevice.h"
#include "platform/linux/QtToneDevice.h"
#include "signal/Signal.h"
#include "support/FakeAppShell.h"
#include "support/SinkRecording.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <ctime>

using namespace zorelik;

namespace {

// Each benchmark below builds its own set of real sound devices, a fake shell and a signal over
// them, then times PlaySignal. Members initialise in declaration order, so the devices and the
// shell must stay above the signal that is constructed from them.
struct Rig {
    QTemporaryDir dir;
    QtSoundDevice player;
    QtToneDevice tones;
    test::FakeAppShell shell;
    Signal signal{player, tones, shell};
    Rig() {
        // Lets Qt events through whenever the shell is pumped; the tap's recorder output also
        // arrives as such events.
        shell.onPump = [] { QCoreApplication::processEvents(); };
    }
    QString sound(const QString& name, int ms) {
        const QString file = dir.filePath(name);
        test::writeSound(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, {{880, ms}});
        return file;
    }
};

// CPU time of all threads in this process, so playback threads count but a separate sound server
// process does not.
double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void BM_FirstSampleAtSink(benchmark::State& state) {
    Rig rig;
    const QString file = rig.sound("short.wav", 300);
    QElapsedTimer clock;
    clock.start();
    // The tap keeps a reference to the clock, so the clock must be declared first and outlive it.
    test::MonitorTap tap(clock);
    double worst = 0;
    for (auto _ : state) {
        // Drains what is still arriving from the previous pass before the mark is cleared;
        // otherwise an old tail could be taken for the new first sample.
        tap.settle(200);
        tap.reset();
        const qint64 start = clock.nsecsElapsed();
        rig.signal.PlaySignal(file);
        tap.settle(300);
        if (tap.firstLoudNs() < 0) {
            state.SkipWithError("nothing reached the sink");
            return;
        }
        const double seconds = (tap.firstLoudNs() - start) / 1e9;
        worst = std::max(worst, seconds);
        // Manual time keeps the settling pauses out of the result: a sample 12 ms after start
        // reports 0.012 s.
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_FirstSampleAtSink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CpuWhileTenSecondsPlay(benchmark::State& state) {
    Rig rig;
    const QString file = rig.sound("ten-seconds.wav", 10000);
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = processCpuSeconds();
        rig.signal.PlaySignal(file);
        const double used = processCpuSeconds() - cpu;
        // For example, 0.05 s of CPU over 10 s of wall time gives 0.5. Assignment overwrites the
        // counter, so it holds only the last pass.
        state.counters["cpu_percent_of_core"] = 100.0 * used / (wall.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_CpuWhileTenSecondsPlay)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MelodyTotal(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) rig.signal.PlaySignal(QString());  // cannot open: the melody
}
BENCHMARK(BM_MelodyTotal)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the benchmarks run, since they process Qt events and start a QProcess.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
