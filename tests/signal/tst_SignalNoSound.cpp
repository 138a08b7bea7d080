// SPDX-License-Identifier: GPL-3.0-or-later
// The signal on a desktop without any sound server: silent, but on time.
#include "platform/linux/QtSoundDevice.h"
#include "platform/linux/QtToneDevice.h"
#include "signal/Signal.h"
#include "support/FakeAppShell.h"
#include "support/SinkRecording.h"

#include <sndfile.h>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace zorelik;

class SignalNoSoundTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QtSoundDevice player;
    QtToneDevice tones;
    test::FakeAppShell shell;
    Signal signal{player, tones, shell};

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        shell.onPump = [] { QCoreApplication::processEvents(); };
    }

    // A playable file waits for a server for as long as it would have sounded, then gives up:
    // a server that comes back meanwhile would still be heard.
    void playableFileWaitsOutItsLength() {
        const QString file = dir.filePath("alarm.wav");
        QVERIFY(test::writeSound(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, {{880, 500}}));
        QVERIFY(player.open(file));
        QVERIFY(player.play());
        QVERIFY(player.playing());
        QElapsedTimer clock;
        clock.start();
        player.waitWhilePlaying();
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 450 && took < 2000, qPrintable(QString("took %1 ms").arg(took)));
        QVERIFY(!player.playing());
    }

    void signalOfAPlayableFileTakesItsLength() {
        const QString file = dir.filePath("alarm.wav");
        QElapsedTimer clock;
        clock.start();
        signal.PlaySignal(file);
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 450 && took < 2000, qPrintable(QString("took %1 ms").arg(took)));
        QCOMPARE(shell.pumps, 0);  // no melody in its place
    }

    void missingFileGivesTheSilentMelodyOnTime() {
        shell.pumps = 0;
        QElapsedTimer clock;
        clock.start();
        signal.PlaySignal(dir.filePath("missing.wav"));
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 400 && took < 2000, qPrintable(QString("took %1 ms").arg(took)));
        QCOMPARE(shell.pumps, 3);
    }

    void toneStillTakesItsTime() {
        QElapsedTimer clock;
        clock.start();
        signal.Sound(1000, 250);
        QVERIFY(clock.elapsed() >= 250);
    }
};

QTEST_GUILESS_MAIN(SignalNoSoundTest)
#include "tst_SignalNoSound.moc"
