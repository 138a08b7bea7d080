// SPDX-License-Identifier: GPL-3.0-or-later
// The signal through the real sound server: what the test sink actually played.
#include "platform/linux/QtSoundDevice.h"
#include "platform/linux/QtToneDevice.h"
#include "signal/Signal.h"
#include "support/FakeAppShell.h"
#include "support/SinkRecording.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>

using namespace zorelik;
using zorelik::test::FakeAppShell;
using zorelik::test::SinkRecorder;
using zorelik::test::ToneRun;
using zorelik::test::ToneSegment;

namespace {

constexpr int WavPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

bool near(double value, double expected, double tolerance) {
    return std::abs(value - expected) <= tolerance;
}

struct Expected {
    double frequencyHz;
    double lengthMs;
    double lengthTolerance = 15;  // the recording's resolution plus the stream's jitter
};
constexpr double AnyLength = 1e9;

// Empty when the runs are the expected tones in order, each within 5 % of its frequency (a
// tone's edges shared with its neighbour make the zero-crossing count off by a few);
// otherwise what was heard, for the failure message.
// The analyser counts zero crossings per 5 ms frame, and a frame of a low tone holds only a few:
// one counted too many can cut a steady tone into two touching runs of nearly the same
// frequency. Such neighbours are one tone.
QVector<ToneRun> joinSplitTones(const QVector<ToneRun>& runs) {
    QVector<ToneRun> joined;
    for (const ToneRun& r : runs) {
        if (!joined.isEmpty()) {
            ToneRun& last = joined.back();
            const double gap = r.startMs - (last.startMs + last.lengthMs);
            const double mean = (last.frequencyHz + r.frequencyHz) / 2;
            if (gap <= 1 && std::abs(last.frequencyHz - r.frequencyHz) <= 0.15 * mean) {
                last.frequencyHz = (last.frequencyHz * last.lengthMs + r.frequencyHz * r.lengthMs) /
                                   (last.lengthMs + r.lengthMs);
                last.lengthMs = r.startMs + r.lengthMs - last.startMs;
                last.peak = std::max(last.peak, r.peak);
                continue;
            }
        }
        joined.push_back(r);
    }
    return joined;
}

QString mismatch(const QVector<ToneRun>& heard, const QVector<Expected>& expected) {
    const QVector<ToneRun> runs = joinSplitTones(heard);
    bool same = runs.size() == expected.size();
    for (qsizetype i = 0; same && i < runs.size(); ++i)
        same = near(runs[i].frequencyHz, expected[i].frequencyHz, expected[i].frequencyHz * 0.05) &&
               near(runs[i].lengthMs, expected[i].lengthMs, expected[i].lengthTolerance);
    return same ? QString() : "heard: " + test::describe(heard);
}

// Private anonymous memory of this process, in kB: what a stream or decoded samples left
// behind would grow.
qint64 anonymousKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString sinkVolume() {
    QProcess pactl;
    pactl.start("pactl", {"get-sink-volume", "testsink"});
    pactl.waitForFinished();
    return QString::fromUtf8(pactl.readAllStandardOutput()).simplified();
}

}  // namespace

class SignalSoundTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QtSoundDevice player;
    QtToneDevice tones;
    FakeAppShell shell;
    Signal signal{player, tones, shell};

    QString path(const QString& name) const { return dir.filePath(name); }

    QString sound(const QString& name, const QVector<ToneSegment>& segments, int rate = 44100,
                  int channels = 1, int format = WavPcm16) {
        const QString file = path(name);
        if (!test::writeSound(file, format, rate, channels, segments)) return {};
        return file;
    }

    // Runs what, recording the sink meanwhile, and returns the tones heard.
    template <typename F>
    QVector<ToneRun> heard(const QString& name, F what) {
        const QString wav = path(name + "-recorded.wav");
        {
            SinkRecorder recorder(wav);
            if (!recorder.started()) return {};
            what();
        }
        const QVector<ToneRun> runs = test::toneRuns(wav);
        qInfo().noquote() << name << "heard:" << test::describe(runs);
        return runs;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run inside the test desktop");
        shell.onPump = [] { QCoreApplication::processEvents(); };
    }
    void init() { shell.log.clear(); }

    void wholeFilePlaysBeforeReturning() {
        // The last tenth is another tone, so a lost tail would show.
        const QString file = sound("whole.wav", {{880, 900}, {1320, 100}});
        QVERIFY(!file.isEmpty());
        qint64 took = 0;
        std::optional<quint32> volumeWhilePlaying;
        const auto runs = heard("whole", [&] {
            QTimer::singleShot(300, [&] { volumeWhilePlaying = player.volume(); });
            QElapsedTimer clock;
            clock.start();
            signal.PlaySignal(file);
            took = clock.elapsed();
        });
        const QString wrong = mismatch(runs, {{880, 900, 10}, {1320, 100, 10}});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY2(near(runs[1].startMs + runs[1].lengthMs - runs[0].startMs, 1000, 5),
                 "the sound as a whole is not as long as the file");
        QVERIFY2(took >= 1000, qPrintable(QString("returned after %1 ms").arg(took)));
        QVERIFY(!player.playing());
        QCOMPARE(volumeWhilePlaying, std::optional<quint32>(Signal::SignalVolume));
        QCOMPARE(player.volume(), std::optional<quint32>(0xFFFFFFFFu));
    }

    void everyCommonFormPlays() {
        struct Form {
            const char* name;
            int format;
            int rate;
            int channels;
        };
        const Form forms[] = {
            {"PCM 8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1},
            {"PCM 16-bit 11025 Hz", WavPcm16, 11025, 1},
            {"PCM 16-bit stereo", WavPcm16, 22050, 2},
            {"PCM 24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1},
            {"PCM 32-bit stereo 96 kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 96000, 2},
            {"float stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2},
            {"double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 32000, 1},
            {"IMA ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1},
            {"MS ADPCM stereo", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 22050, 2},
            {"mu-law", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1},
            {"A-law", SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 1},
            {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2},
            {"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1},
        };
        QStringList files;
        QVector<int> frequencies;
        for (const Form& form : forms) {
            const int frequency = 400 + 150 * int(files.size());
            // Silence at the end keeps the padding of the last ADPCM block quiet.
            const QString file =
                sound(QString("form-%1").arg(files.size()), {{frequency, 250}, {0, 100}}, form.rate,
                      form.channels, form.format);
            QVERIFY2(!file.isEmpty(), form.name);
            files << file;
            frequencies << frequency;
        }
        const auto runs = heard("forms", [&] {
            for (const QString& file : files) signal.PlaySignal(file);
        });
        QVector<Expected> expected;
        for (int frequency : frequencies) expected.push_back({double(frequency), 250});
        const QString wrong = mismatch(runs, expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void unopenableFileSoundsTheMelody_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty name") << QString();
        QTest::newRow("missing file") << path("no-such.wav");
        QTest::newRow("text file") << path("notes.txt");
        QTest::newRow("folder") << dir.path();
        // Opening a pipe for reading would wait for a writer forever.
        QTest::newRow("named pipe") << path("pipe");
    }
    void unopenableFileSoundsTheMelody() {
        QFETCH(QString, name);
        QFile text(path("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("RIFF? no, just a note about the alarm.\n");
        text.close();
        if (!QFile::exists(path("pipe"))) QCOMPARE(::mkfifo(qPrintable(path("pipe")), 0600), 0);
        qint64 took = 0;
        const auto runs = heard(QTest::currentDataTag(), [&] {
            QElapsedTimer clock;
            clock.start();
            signal.PlaySignal(name);
            took = clock.elapsed();
        });
        // The frame where one tone gives way to the next fits neither, and a low tone's
        // estimate is the coarsest: 500 Hz gets 5 ms more room.
        const QString wrong =
            mismatch(runs, {{2000, 100}, {1000, 100}, {500, 100, 20}, {3000, 100}});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(took >= 400);
        QVERIFY(shell.log.isEmpty());  // nothing is shown
    }

    void toneLastsItsLength_data() {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("duration");
        QTest::newRow("440 Hz, 300 ms") << 440 << 300;
        QTest::newRow("1500 Hz, 30 ms") << 1500 << 30;
    }
    void toneLastsItsLength() {
        QFETCH(int, frequency);
        QFETCH(int, duration);
        qint64 took = 0;
        const auto runs = heard(QTest::currentDataTag(), [&] {
            QElapsedTimer clock;
            clock.start();
            signal.Sound(quint16(frequency), quint16(duration));
            took = clock.elapsed();
        });
        const QString wrong = mismatch(runs, {{double(frequency), double(duration), 3}});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(took >= duration);
    }

    void escStopsTheSoundAndMinimises() {
        const QString file = sound("long.wav", {{700, 3000}});
        constexpr int EscAtMs = 500;
        QElapsedTimer clock;
        qint64 escAt = 0;
        bool taken = false;
        qint64 took = 0;
        const auto runs = heard("esc", [&] {
            QTimer::singleShot(EscAtMs, [&] {
                escAt = clock.elapsed();
                signal.SilenceByUser();
                taken = true;
            });
            clock.start();
            signal.PlaySignal(file);
            took = clock.elapsed();
        });
        QVERIFY(taken);
        QCOMPARE(shell.log, QStringList{"minimize"});
        QVERIFY2(took - escAt < 100,
                 qPrintable(QString("returned %1 ms after Esc").arg(took - escAt)));
        const QString wrong = mismatch(runs, {{700, 0, AnyLength}});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The sound cannot have started before PlaySignal, so what was heard after Esc is at most
        // the part beyond the time of the key.
        QVERIFY2(
            runs[0].lengthMs <= escAt + 100,
            qPrintable(QString("sounded %1 ms, Esc at %2 ms").arg(runs[0].lengthMs).arg(escAt)));
        QVERIFY(runs[0].lengthMs >= escAt - 150);
        QCOMPARE(player.volume(), std::optional<quint32>(0xFFFFFFFFu));
    }

    void nestedSignalReplacesTheSoundAndRestoresTheFirstVolume() {
        const QString outer = sound("outer.wav", {{600, 3000}});
        const QString inner = sound("inner.wav", {{1200, 400}});
        player.setVolume(0x80004000u);
        const QString masterBefore = sinkVolume();
        qint64 took = 0;
        const auto runs = heard("nested", [&] {
            QTimer::singleShot(500, [&] { signal.TestSignal(inner); });
            QElapsedTimer clock;
            clock.start();
            signal.PlaySignal(outer);
            took = clock.elapsed();
        });
        const QString wrong = mismatch(runs, {{600, 500, 200}, {1200, 400, 10}});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY2(took < 1500, qPrintable(QString("the outer call took %1 ms").arg(took)));
        QCOMPARE(player.volume(), std::optional<quint32>(0x80004000u));
        QCOMPARE(sinkVolume(), masterBefore);  // the system's own volume is never touched
        player.setVolume(0xFFFFFFFFu);
    }

    // A firing a few seconds after its signal was readied: the same sound as without.
    void readiedSignalSoundsWhole_data() {
        QTest::addColumn<bool>("file");
        QTest::newRow("file") << true;
        QTest::newRow("melody") << false;
    }
    void readiedSignalSoundsWhole() {
        QFETCH(bool, file);
        const QString name =
            file ? sound("readied.wav", {{880, 900}, {1320, 100}}) : path("no-such-readied.wav");
        QVERIFY(!name.isEmpty());
        const auto runs = heard(QTest::currentDataTag(), [&] {
            signal.PrepareSignal(name);
            settle(1000);  // the paused stream waits: nothing may sound meanwhile
            signal.PlaySignal(name);
            signal.ReleaseSignal();  // after the firing: nothing left to give back
        });
        const QString wrong =
            file ? mismatch(runs, {{880, 900, 10}, {1320, 100, 10}})
                 : mismatch(runs, {{2000, 100}, {1000, 100}, {500, 100, 20}, {3000, 100}});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (file)
            QVERIFY2(near(runs[1].startMs + runs[1].lengthMs - runs[0].startMs, 1000, 5),
                     "the sound as a whole is not as long as the file");
        QCOMPARE(player.volume(), std::optional<quint32>(0xFFFFFFFFu));
    }

    // The readied file started at the firing's second, before the firing's own PlaySignal:
    // that call takes it as it plays (heard once, whole); a file changed since it was readied
    // is not started, and the firing plays it afresh as it is now.
    void startedAheadSignalIsTakenOrFallsBack_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("started");
        QTest::addColumn<double>("first");
        QTest::newRow("unchanged") << QString() << true << 880.0;
        QTest::newRow("rewritten") << "rewrite" << false << 660.0;
        QTest::newRow("renamed over") << "rename" << false << 660.0;
    }
    void startedAheadSignalIsTakenOrFallsBack() {
        QFETCH(QString, change);
        QFETCH(bool, started);
        QFETCH(double, first);
        const QString name = sound("ahead.wav", {{880, 900}, {1320, 100}});
        QVERIFY(!name.isEmpty());
        bool didStart = false;
        const auto runs = heard(QTest::currentDataTag(), [&] {
            signal.PrepareSignal(name);
            settle(300);
            if (change == "rewrite") {
                QVERIFY(!sound("ahead.wav", {{660, 900}, {1320, 100}}).isEmpty());
            } else if (change == "rename") {
                const QString fresh = sound("ahead-new.wav", {{660, 900}, {1320, 100}});
                QVERIFY(::rename(QFile::encodeName(fresh).constData(),
                                 QFile::encodeName(name).constData()) == 0);
            }
            didStart = signal.StartPreparedSignal();
            signal.PlaySignal(name);
            signal.ReleaseSignal();
        });
        QCOMPARE(didStart, started);
        // The octave from 660 Hz to 1320 Hz costs the tone finder a few of its 5 ms frames at the
        // step, or splits the high tone there; the whole, from the first tone's start to the
        // last one's end, stays exact.
        const QString wrong = mismatch(runs, {{first, 900}, {1320, 100, 25}});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY2(near(runs.back().startMs + runs.back().lengthMs - runs[0].startMs, 1000, 5),
                 "the sound as a whole is not as long as the file");
        QCOMPARE(player.volume(), std::optional<quint32>(0xFFFFFFFFu));
    }

    // Started ahead, and then no firing takes it (the rule was switched off at the last
    // moment): the release after that tick stops it at once.
    void startedAheadSignalNotTakenStops() {
        const QString name = sound("not-taken.wav", {{880, 2000}});
        QVERIFY(!name.isEmpty());
        const auto runs = heard("not taken", [&] {
            signal.PrepareSignal(name);
            settle(300);
            QVERIFY(signal.StartPreparedSignal());
            settle(100);
            signal.ReleaseSignal();
            QVERIFY(!player.playing());
            settle(500);
        });
        QCOMPARE(runs.size(), 1);
        QVERIFY2(runs[0].lengthMs < 250, qPrintable("heard: " + test::describe(runs)));
    }

    // A rule readied and then switched off (or edited, or its edge passed): nothing sounds,
    // and its stream and samples are given back.
    void releasedSignalSoundsNothingAndKeepsNoMemory_data() {
        QTest::addColumn<bool>("file");
        QTest::newRow("file") << true;
        QTest::newRow("melody") << false;
    }
    void releasedSignalSoundsNothingAndKeepsNoMemory() {
        QFETCH(bool, file);
        const QString name =
            file ? sound("released.wav", {{880, 2000}}) : path("no-such-released.wav");
        QVERIFY(!name.isEmpty());
        const auto cycle = [&] {
            signal.PrepareSignal(name);
            settle(150);
            signal.ReleaseSignal();
            settle(150);  // the streams are deleted from the event loop
        };
        qint64 before = 0, after = 0;
        const auto runs = heard(QTest::currentDataTag(), [&] {
            cycle();  // the first readiness of a kind sets up what every stream shares
            before = anonymousKb();
            for (int k = 0; k < 10; ++k) cycle();
            after = anonymousKb();
        });
        QVERIFY2(runs.isEmpty(), qPrintable("heard: " + test::describe(runs)));
#if defined(__SANITIZE_ADDRESS__)
        // Freed memory waits in the sanitizer's quarantine; its leak check covers that pass.
        (void)before;
        (void)after;
#else
        QVERIFY(before > 0);
        QVERIFY2(after - before < 512,
                 qPrintable(QString("anonymous memory %1 kB, then %2 kB").arg(before).arg(after)));
#endif
    }

    void streamVolumeScalesEachChannel() {
        const QString file = sound("stereo.wav", {{500, 300, 0.8}}, 44100, 2);
        const auto runs = heard("volume", [&] {
            player.setVolume(0x40008000u);  // left 1/2, right 1/4
            QVERIFY(player.open(file));
            QVERIFY(player.play());
            player.waitWhilePlaying();
            player.setVolume(0xFFFFFFFFu);
        });
        const QString wrong = mismatch(runs, {{500, 300}});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The recorder mixes both channels to one: 0.8 × (1/2 + 1/4) / 2.
        QVERIFY2(near(runs[0].peak, 0.3, 0.015), qPrintable(test::describe(runs)));
    }
};

QTEST_GUILESS_MAIN(SignalSoundTest)
#include "tst_SignalSound.moc"
