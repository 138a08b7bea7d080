// SPDX-License-Identifier: GPL-3.0-or-later
// The sound server dies while a signal plays. The wait for the signal must end, the stream's
// volume is put back, the event loop runs meanwhile, and the program goes on: a server that
// comes back while the signal would still sound hears its rest, a signal with no server
// returns too, and one after the server is back is heard whole.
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
#include <algorithm>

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
         QStringLiteral("module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1")});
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
        player_->stop();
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

    // The server dies 0.7 s into a 4 s signal and is back 1.3 s later.
    int ticks = 0, ticksAtKill = -1;
    bool playingAtKill = false;
    const QString rest = dir_.filePath(QStringLiteral("rest.wav"));
    std::unique_ptr<test::SinkRecorder> recorder;
    QTimer::singleShot(700, [&] {
        playingAtKill = player_->playing();
        ticksAtKill = ticks;
        killServer();
        QTimer::singleShot(1300, [&] {
            QVERIFY(startServer());
            recorder = std::make_unique<test::SinkRecorder>(rest);
        });
    });
    QVERIFY2(playWithWatchdog(signal, file, &ticks), "the wait did not end");
    QVERIFY(playingAtKill);
    QVERIFY2(ticksAtKill > 0, "the event loop did not run while the signal played");
    QCOMPARE(player_->volume(), volumeBefore);
    QVERIFY(!player_->playing());
    QVERIFY(recorder && recorder->started());
    recorder.reset();
    const QVector<test::ToneRun> restRuns = test::toneRuns(rest);
    qInfo().noquote() << "after the return:" << test::describe(restRuns);
    // The recorder's start holds this thread up, and the stream may run dry meanwhile.
    QVERIFY2(std::any_of(restRuns.begin(), restRuns.end(),
                         [](const test::ToneRun& r) {
                             return std::abs(r.frequencyHz - 880) < 40 && r.lengthMs >= 1500;
                         }),
             "the rest of the signal was not heard once the server was back");

    // No server at all: the signal waits for one as long as it would have sounded, and
    // returns.
    killServer();
    ticks = 0;
    QElapsedTimer took;
    took.start();
    QVERIFY2(playWithWatchdog(signal, file, &ticks), "a signal without a server did not return");
    QVERIFY2(took.elapsed() < 8000, "a signal without a server waited too long");
    QCOMPARE(player_->volume(), volumeBefore);

    // The server is back: the next signal is heard whole.
    QVERIFY(startServer());
    const QString whole = dir_.filePath(QStringLiteral("whole.wav"));
    {
        test::SinkRecorder after(whole);
        QVERIFY(after.started());
        QTest::qWait(500);
        ticks = 0;
        QVERIFY2(playWithWatchdog(signal, file, &ticks),
                 "a signal after the restart did not return");
    }
    QCOMPARE(player_->volume(), volumeBefore);
    const QVector<test::ToneRun> wholeRuns = test::toneRuns(whole);
    qInfo().noquote() << "after the restart:" << test::describe(wholeRuns);
    QVERIFY2(!wholeRuns.isEmpty() && std::abs(wholeRuns.first().frequencyHz - 880) < 40 &&
                 wholeRuns.first().lengthMs >= 3700,
             "the signal after the restart was not heard whole");
}

QTEST_GUILESS_MAIN(SoundServerDiesTest)
#include "tst_SoundServerDies.moc"
