// SPDX-License-Identifier: GPL-3.0-or-later
// The signal's order of operations and its volume bookkeeping, with fake devices.
#include "signal/Signal.h"
#include "support/FakeAppShell.h"
#include "support/FakeSoundDevice.h"
#include "support/FakeToneDevice.h"

#include <QtTest>
#include <stdexcept>

using namespace zorelik;
using zorelik::test::FakeAppShell;
using zorelik::test::FakeSoundDevice;
using zorelik::test::FakeToneDevice;

namespace {

// Runs Signal against fake devices and a fake shell, and compares the recorded steps with an
// expected list. The player, the tones and the pump hook write to one journal, so a test sees how
// volume changes, tones and pumps interleave, while window actions go to the shell's own log.
// init() resets the fakes before each test, and a test then sets hooks such as duringPlay to act
// in the middle of a signal.
const QString Original = QStringLiteral("volume 12345678");
const QString Raised = QStringLiteral("volume ff00ff00");
// Pumps come between tones only: after "tone 3000 100" the next entry is already the restored
// volume.
const QStringList Melody = {"tone 2000 100", "pump", "tone 1000 100", "pump",
                            "tone 500 100",  "pump", "tone 3000 100"};

// A file that fails while opening in an unexpected way, not just with "cannot open".
class ThrowingSoundDevice : public FakeSoundDevice {
  public:
    using FakeSoundDevice::FakeSoundDevice;
    // The base call runs first so that the attempt is logged before the exception leaves.
    bool open(const QString& fileName) override {
        FakeSoundDevice::open(fileName);
        throw std::runtime_error("device busy");
    }
};

}  // namespace

class SignalTest : public QObject {
    Q_OBJECT

    QStringList journal;
    // Members are initialised in declaration order, so journal must stay above the devices built
    // on it, and signal below the three objects it is given.
    FakeSoundDevice player{journal};
    FakeToneDevice tones{journal};
    FakeAppShell shell;
    Signal signal{player, tones, shell};

  private slots:
    void init() {
        journal.clear();
        shell.log.clear();
        // Set again for each test because a test may install a hook that captures its own locals
        // by reference, which must not run after that test returns.
        shell.onPump = [this] { journal << "pump"; };
        player.playable = QStringList{"alarm.wav", "other.wav"};
        player.refusePlay = false;
        player.volumeReadable = true;
        player.duringPlay = nullptr;
        // Leaves no journal entry, so expected lists begin with Raised; the value is the one
        // Original spells out.
        player.presetVolume(0x12345678);
    }

    void playableFileIsWaitedForAtSignalVolume() {
        quint32 volumeWhilePlaying = 0;
        player.duringPlay = [&](const QString&) { volumeWhilePlaying = player.currentVolume(); };
        signal.PlaySignal("alarm.wav");
        QCOMPARE(journal, QStringList({Raised, "open alarm.wav", "play", "wait", "ended alarm.wav",
                                       Original}));
        QCOMPARE(volumeWhilePlaying, 0xFF00FF00u);
        QCOMPARE(player.currentVolume(), 0x12345678u);
        QVERIFY(shell.log.isEmpty());
    }

    void unopenableFileGivesTheMelody_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty name") << QString();
        QTest::newRow("missing file") << QStringLiteral("/no/such/file.wav");
        QTest::newRow("not audio") << QStringLiteral("readme.txt");
    }
    void unopenableFileGivesTheMelody() {
        QFETCH(QString, name);
        signal.PlaySignal(name);
        QCOMPARE(journal, QStringList({Raised, "open " + name}) + Melody + QStringList{Original});
        QVERIFY(shell.log.isEmpty());  // nothing is shown
    }

    void anyFailureWhileOpeningGivesTheMelody() {
        QStringList log;
        ThrowingSoundDevice throwing{log};
        // This Signal shares tones but has a player with its own log, so the melody lands in
        // journal and the volume and open steps in log.
        Signal s{throwing, tones, shell};
        s.PlaySignal("alarm.wav");
        QCOMPARE(journal, Melody);
        QCOMPARE(log, QStringList({Raised, "open alarm.wav", Original}));
    }

    void refusedPlayEndsAtOnceWithoutMelody() {
        player.refusePlay = true;
        signal.PlaySignal("alarm.wav");
        QCOMPARE(journal, QStringList({Raised, "open alarm.wav", "play", "wait", Original}));
    }

    void unreadableVolumeIsNotRestored() {
        player.volumeReadable = false;
        signal.PlaySignal("alarm.wav");
        QCOMPARE(journal.count(Raised), 1);
        QCOMPARE(journal.filter("volume").size(), 1);
        signal.PlaySignal("");
        // The journal is not cleared between the two calls: one raise from each makes 2, and a
        // restore would add more.
        QCOMPARE(journal.filter("volume").size(), 2);
        QCOMPARE(player.currentVolume(), 0xFF00FF00u);
    }

    void silenceWhilePlayingStopsAndMinimises() {
        bool taken = false;
        player.duringPlay = [&](const QString&) {
            signal.SilenceByUser();
            taken = true;
        };
        signal.PlaySignal("alarm.wav");
        QVERIFY(taken);
        QCOMPARE(journal, QStringList({Raised, "open alarm.wav", "play", "wait", "stop",
                                       "ended alarm.wav", Original}));
        QCOMPARE(shell.log, QStringList{"minimize"});
    }

    void silenceDuringTheMelodyLetsItFinish() {
        bool taken = false;
        shell.onPump = [&] {
            // Only the first of the three pumps silences, hence a single "minimize"; no "stop"
            // appears, since a melody is not a playing file.
            if (!taken) signal.SilenceByUser();
            taken = true;
            journal << "pump";
        };
        signal.PlaySignal("");
        QVERIFY(taken);
        QCOMPARE(journal, QStringList({Raised, "open "}) + Melody + QStringList{Original});
        QCOMPARE(shell.log, QStringList{"minimize"});
    }

    void silenceWithNothingPlayingOnlyMinimises() {
        signal.SilenceByUser();
        QVERIFY(journal.isEmpty());
        QCOMPARE(shell.log, QStringList{"minimize"});
    }

    void nestedSignalCutsTheOuterAndRestoresTheFirstVolume() {
        player.duringPlay = [&](const QString& file) {
            // The hook runs for the nested file too, so without the name check TestSignal would
            // start itself again without end.
            if (file == "alarm.wav") signal.TestSignal("other.wav");
        };
        signal.PlaySignal("alarm.wav");
        // The outer call reads 12345678 and raises to ff00ff00; the nested one reads ff00ff00 and
        // puts that back, so only the outer's restore, coming last, returns to 12345678.
        QCOMPARE(journal, QStringList({Raised, "open alarm.wav", "play", "wait",  //
                                       Raised, "open other.wav", "play", "wait", "ended other.wav",
                                       Raised,  // the nested call restores what it read
                                       "ended alarm.wav", Original}));
        QCOMPARE(player.currentVolume(), 0x12345678u);
        QVERIFY(!player.playing());
    }

    void nestedUnopenableFileCutsTheOuterWithTheMelody() {
        // No name check is needed here, as missing.wav fails to open and never reaches the hook.
        player.duringPlay = [&](const QString&) { signal.PlaySignal("missing.wav"); };
        signal.PlaySignal("alarm.wav");
        QCOMPARE(journal, QStringList({Raised, "open alarm.wav", "play", "wait", Raised,
                                       "open missing.wav"}) +
                              Melody + QStringList({Raised, "ended alarm.wav", Original}));
        QCOMPARE(player.currentVolume(), 0x12345678u);
    }

    void toneLimits_data() {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("expected");
        QTest::newRow("frequency 0 is 1") << 0 << 100 << "tone 1 100";
        QTest::newRow("ordinary") << 440 << 250 << "tone 440 250";
        QTest::newRow("10000 ms kept") << 1000 << 10000 << "tone 1000 10000";
        QTest::newRow("10001 ms cut") << 1000 << 10001 << "tone 1000 10000";
        QTest::newRow("65535 ms cut") << 1000 << 65535 << "tone 1000 10000";
        QTest::newRow("zero length") << 1000 << 0 << "tone 1000 0";
        QTest::newRow("highest frequency") << 65535 << 1 << "tone 65535 1";
    }
    void toneLimits() {
        QFETCH(int, frequency);
        QFETCH(int, duration);
        QFETCH(QString, expected);
        // The columns are int to match the literals in the rows; the largest, 65535, still fits
        // quint16, so the casts lose nothing.
        signal.Sound(quint16(frequency), quint16(duration));
        QCOMPARE(journal, QStringList{expected});
    }

    void testButtonPlaysTheFieldAsTyped() {
        signal.TestSignal(" alarm.wav");  // the name goes to the player unchanged
        // Entry 0 is the raised volume. The two spaces are the journal's own and the typed one; a
        // trimmed name would show one.
        QCOMPARE(journal.at(1), QStringLiteral("open  alarm.wav"));
        // With its leading space the name is not in playable, so the melody's four tones sound
        // instead.
        QCOMPARE(journal.filter("tone").size(), 4);
    }
};

QTEST_GUILESS_MAIN(SignalTest)
#include "tst_Signal.moc"
