// SPDX-License-Identifier: GPL-3.0-or-later
// The sound server dies while a signal plays. The wait for the signal must end, the stream's
// volume is put back, the event loop runs meanwhile, and the program goes on: a signal with no
// server returns too, and one after the server is back does not hang.
//
// The test runs a sound server of its own, so that it may kill it.

#include "platform/linux/QtSoundDevice.h"
#include "platform/linux/QtToneDevice.h"
#include "signal/Signal.h"
#include "support/FakeAppShell.h"
#include "support/SinkRecording.h"

#include <sndfile.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zorelik;

class SoundServerDiesTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void signalOutlivesTheServer();

  private:
    bool startServer();
    void killServer();
    // Plays the file; returns false when the wait had to be broken off by the watchdog.
    bool playWithWatchdog(Signal& signal, const QString& file, int* ticks);

    QTemporaryDir dir_;
    QProcess server_;
    QString socket_;
    std::unique_ptr<QtSoundDevice> player_;
};

bool SoundServerDiesTest::startServer() {
    server_.setProgram(QStringLiteral("pulseaudio"));
    server_.setArguments(
        {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit=yes"),
         QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
         QStringLiteral(
             "module-native-protocol-unix socket=%1 auth-anonymous=1 auth-cookie-enabled=0")
             .arg(socket_),
         QStringLiteral("-L"),
         QStringLiteral("module-null-sink sink_name=testsink rate=44100 channels=2")});
    // Off the session bus: the desktop's own server holds the bus name there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent"));
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(dir_.filePath(QStringLiteral("pulse.log")), QIODevice::Append);
    server_.start();
    if (!server_.waitForStarted()) return false;
    for (int k = 0; k < 100; ++k) {
        QProcess info;
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        if (info.waitForFinished() && info.exitCode() == 0) return true;
        QTest::qWait(100);
    }
    return false;
}

void SoundServerDiesTest::killServer() {
    server_.kill();
    server_.waitForFinished();
}

void SoundServerDiesTest::initTestCase() {
    QDir(dir_.path()).mkpath(QStringLiteral("pulse"));
    socket_ = dir_.filePath(QStringLiteral("pulse/native"));
    // Before any audio object exists, so that every stream goes to our server.
    qputenv("PULSE_SERVER", ("unix:" + socket_).toUtf8());
    QVERIFY2(startServer(), "the test's own sound server did not start");
    QVERIFY(test::writeSound(dir_.filePath(QStringLiteral("long.wav")),
                             SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, {{880, 4000}}));
}

void SoundServerDiesTest::cleanupTestCase() {
    player_.reset();
    if (server_.state() != QProcess::NotRunning) killServer();
}

bool SoundServerDiesTest::playWithWatchdog(Signal& signal, const QString& file, int* ticks) {
    bool hung = false;
    // Far beyond the file's length: only a wait that never ends trips it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;
        signal.MediaPlayer1.stop();
    });
    QTimer tick;  // the program's other timers go on while the signal waits
    QObject::connect(&tick, &QTimer::timeout, [&] { ++*ticks; });
    watchdog.start(30000);
    tick.start(100);
    signal.PlaySignal(file);
    return !hung;
}

void SoundServerDiesTest::signalOutlivesTheServer() {
    player_ = std::make_unique<QtSoundDevice>();
    QtToneDevice tones;
    test::FakeAppShell shell;
    shell.onPump = [] { QCoreApplication::processEvents(); };
    Signal signal(*player_, tones, shell);
    const QString file = dir_.filePath(QStringLiteral("long.wav"));
    const auto volumeBefore = player_->volume();

    // The server dies 0.7 s into a 4 s signal.
    int ticks = 0, ticksAtKill = -1;
    bool playingAtKill = false;
    QTimer::singleShot(700, [&] {
        playingAtKill = player_->playing();
        ticksAtKill = ticks;
        killServer();
    });
    QVERIFY2(playWithWatchdog(signal, file, &ticks), "the wait did not end");
    QVERIFY(playingAtKill);
    QVERIFY2(ticksAtKill > 0, "the event loop did not run while the signal played");
    QCOMPARE(player_->volume(), volumeBefore);
    QVERIFY(!player_->playing());

    // No server at all: the signal (or the melody in its place) still returns.
    ticks = 0;
    QVERIFY2(playWithWatchdog(signal, file, &ticks), "a signal without a server did not return");
    QCOMPARE(player_->volume(), volumeBefore);

    // The server is back. Qt's sound engine does not connect to a new server within the same
    // run, so this signal may be silent; it must not hang, and the volume is ours again.
    QVERIFY(startServer());
    ticks = 0;
    QVERIFY2(playWithWatchdog(signal, file, &ticks), "a signal after the restart did not return");
    QCOMPARE(player_->volume(), volumeBefore);
}

QTEST_GUILESS_MAIN(SoundServerDiesTest)
#include "tst_SoundServerDies.moc"
