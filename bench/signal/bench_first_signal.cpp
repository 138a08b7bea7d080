// SPDX-License-Identifier: GPL-3.0-or-later
// The program's first signal, which also loads its sound module (Qt Multimedia, PulseAudio,
// libsndfile): this process links none of them, as the program does not. Once per process.
//   scripts/desktop.sh /tmp/zorelik-bench -- build-ci/bench/signal/bench_first_signal
#include "MonitorTap.h"
#include "platform/linux/SoundModule.h"
#include "signal/Signal.h"
#include "support/FakeAppShell.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace zorelik;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // A tenth of a second of a loud square wave: 44.1 kHz, 16-bit mono. Written by hand rather
    // than with the tests' libsndfile writer, which would load libsndfile ahead of the module.
    const QString file = dir.filePath("short.wav");
    {
        QByteArray pcm;
        for (int i = 0; i < 4410; ++i) {
            const qint16 v = (i / 50) % 2 ? 20000 : -20000;
            pcm.append(reinterpret_cast<const char*>(&v), 2);
        }
        auto le = [](quint32 v, int n) {
            QByteArray b;
            for (int i = 0; i < n; ++i) b.append(char((v >> (8 * i)) & 0xFF));
            return b;
        };
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write("RIFF" + le(36 + pcm.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
                le(44100, 4) + le(88200, 4) + le(2, 2) + le(16, 2) + "data" + le(pcm.size(), 4) +
                pcm);
    }
    SoundModule sound;
    test::FakeAppShell shell;
    Signal signal{sound, sound, shell};
    QElapsedTimer clock;
    clock.start();
    test::MonitorTap tap(clock);
    const qint64 start = clock.nsecsElapsed();
    signal.PlaySignal(file);
    tap.settle(300);
    if (tap.firstLoudNs() < 0) {
        std::puts("nothing reached the sink");
        return 1;
    }
    std::printf(
        "first signal of the program, module loading included: first sample after %.1f ms "
        "(target <= 100 ms)\n",
        (tap.firstLoudNs() - start) / 1e6);
    return 0;
}
