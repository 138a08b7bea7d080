// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's signal when its sound server is killed and comes back on the same socket,
// and when the program is told to end while a signal sounds. The test runs the sound server
// itself, as a user's session would restart it: a home of its own and the default sink set
// afterwards. What the test sink played is recorded from its monitor.

#include "support/SinkRecording.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sndfile.h>
#include <unistd.h>
#include <memory>

using namespace zorelik::test;

namespace {

const QString FakeTime = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");

QByteArray enc(const QString& s) {
    return QFile::encodeName(s);
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A PulseAudio server with the test sink on a socket that stays the same across restarts.
class SoundServer {
  public:
    explicit SoundServer(QString dir) : dir_(std::move(dir)) {
        QDir(dir_).mkpath(QStringLiteral("pulse"));
    }
    ~SoundServer() { kill(); }
    QString address() const {
        return QStringLiteral("unix:") + dir_ + QStringLiteral("/pulse/native");
    }

    bool start() {
        kill();
        ++starts_;
        const QString home = dir_ + QStringLiteral("/home") + QString::number(starts_);
        QDir().mkpath(home);
        process_ = std::make_unique<QProcess>();
        process_->setProgram(QStringLiteral("pulseaudio"));
        process_->setArguments(
            {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit=yes"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix socket=%1/pulse/native "
                            "auth-anonymous=1 auth-cookie-enabled=0")
                 .arg(dir_),
             QStringLiteral("-L"),
             QStringLiteral(
                 "module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        // Off the session bus: another server may hold the bus name there.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent"));
        process_->setProcessEnvironment(env);
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->setStandardOutputFile(dir_ + QStringLiteral("/pulse.log"), QIODevice::Append);
        process_->start();
        if (!process_->waitForStarted()) return false;
        for (int k = 0; k < 100; ++k) {
            QProcess info;
            info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            if (info.waitForFinished() && info.exitCode() == 0) {
                run(QStringLiteral("pactl"),
                    {QStringLiteral("set-default-sink"), QStringLiteral("testsink")});
                return true;
            }
            QTest::qWait(50);
        }
        return false;
    }
    void kill() {
        if (!process_ || process_->state() == QProcess::NotRunning) return;
        process_->kill();
        process_->waitForFinished();
    }
    // The playback streams the server has now.
    int streams() const {
        return int(run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                 QStringLiteral("sink-inputs")})
                       .count(u'\n'));
    }

  private:
    QString dir_;
    int starts_ = 0;
    std::unique_ptr<QProcess> process_;
};

// A copy of the real program in a folder of its own, its settings file beside it.
class Program {
  public:
    explicit Program(QString folder) : folder_(std::move(folder)) {
        QFile::copy(QStringLiteral(ZORELIK_BUILD_DIR "/zorelik"), exe());
        QFile::link(QStringLiteral(ZORELIK_BUILD_DIR "/lib"), folder_ + QStringLiteral("/lib"));
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QString exe() const { return folder_ + QStringLiteral("/zorelik"); }
    QString ini() const { return folder_ + QStringLiteral("/zorelik.INI"); }
    QString config() const { return folder_ + QStringLiteral("/config"); }
    bool writeSettings(const QByteArray& bytes) const {
        QFile f(ini());
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    QByteArray settings() const {
        QFile f(ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // fakeStart: the local time the program's clock starts at, empty for the real clock.
    void start(const QString& platform, const QString& fakeStart = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!fakeStart.isEmpty()) {
            env.insert(QStringLiteral("LD_PRELOAD"), FakeTime);
            env.insert(QStringLiteral("FAKETIME"), QStringLiteral("@") + fakeStart);
            env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        }
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(exe(), {});
        process.waitForStarted();
    }
    QProcess process;

  private:
    QString folder_;
};

bool HasRun(const QVector<ToneRun>& runs, double hz, double atLeastMs, double fromMs = 0) {
    for (const ToneRun& r : runs)
        if (std::abs(r.frequencyHz - hz) <= 0.05 * hz && r.lengthMs >= atLeastMs &&
            r.startMs >= fromMs)
            return true;
    return false;
}

}  // namespace

class SignalMeetsItsEndTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void alarmsRingAfterTheServerReturns();
    void endsWhenToldDuringASignal_data();
    void endsWhenToldDuringASignal();

  private:
    QTemporaryDir dir_;
    std::unique_ptr<SoundServer> server_;
};

void SignalMeetsItsEndTest::initTestCase() {
    QVERIFY(dir_.isValid());
    server_ = std::make_unique<SoundServer>(dir_.filePath(QStringLiteral("server")));
    // Every sound client of the test and of the program goes to this server.
    qputenv("PULSE_SERVER", server_->address().toUtf8());
    QVERIFY2(server_->start(), "the test's sound server did not start");
}

// Rule A rings a 4 s signal; the server is killed 0.8 s into it. At 10:01 three rules are due
// while the server is still away: D's 3 s signal, then B's, then C's, whose file is missing
// (the melody). The server comes back a second after they came due, with a home of its own
// and the default sink set as a session would. D is heard as soon as the server is back, then
// B and the melody.
void SignalMeetsItsEndTest::alarmsRingAfterTheServerReturns() {
    if (!QFile::exists(FakeTime)) QSKIP("libfaketime is not installed");
    QTemporaryDir dir;
    Program program(dir.path());
    const auto tone = [&](const char* name, int hz, int ms) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        return writeSound(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, {{hz, ms}}) ? file
                                                                                        : QString();
    };
    const QString a = tone("a.wav", 500, 4000), d = tone("d.wav", 1500, 3000),
                  b = tone("b.wav", 1000, 1500);
    QVERIFY(!a.isEmpty() && !d.isEmpty() && !b.isEmpty());
    const QString fired = dir.filePath(QStringLiteral("fired-"));
    const auto rule = [&](const char* n, const char* from, const QString& wav) {
        return QByteArray("Right") + n + "=" + n + ",T," + from + "-2359,0:1111111,1:" + enc(wav) +
               ",0,1:/bin/touch " + enc(fired) + n + "\r\n";
    };
    QVERIFY(program.writeSettings("[Main]\r\nRingOnEvent=1\r\n[Scheduler]\r\nRightsAmount=4\r\n" +
                                  rule("1", "0000", a) + rule("2", "1001", d) +
                                  rule("3", "1001", b) +
                                  rule("4", "1001", dir.filePath(QStringLiteral("missing.wav")))));

    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral("offscreen"), QStringLiteral("2026-12-25 10:00:50"));
    // A rings within the first seconds.
    QTRY_VERIFY_WITH_TIMEOUT(server_->streams() > 0, 8000);
    QTest::qWait(800);
    server_->kill();
    QVERIFY2(clock.elapsed() < 9000, "rule A rang too late for this test's plan");
    // 10:01 comes ten seconds after the start; the server returns a second later.
    while (clock.elapsed() < 11300) QTest::qWait(50);
    QVERIFY(server_->start());
    const QString wav = dir.filePath(QStringLiteral("recorded.wav"));
    {
        SinkRecorder recorder(wav);
        QVERIFY(recorder.started());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired + "4"), 20000);
        QTest::qWait(300);
    }
    QVERIFY(QFile::exists(fired + "1") && QFile::exists(fired + "2") && QFile::exists(fired + "3"));
    const QVector<ToneRun> runs = toneRuns(wav);
    qInfo().noquote() << "heard after the return:" << describe(runs);
    QVERIFY2(HasRun(runs, 1500, 2000), "D, due while the server was away, was not heard");
    QVERIFY2(HasRun(runs, 1000, 1300), "B was not heard");
    int melody = 0;
    for (const int hz : {2000, 500, 3000}) melody += HasRun(runs, hz, 60) ? 1 : 0;
    QVERIFY2(melody == 3, "the melody was not heard");
    QCOMPARE(program.process.state(), QProcess::Running);
}

void SignalMeetsItsEndTest::endsWhenToldDuringASignal_data() {
    QTest::addColumn<int>("signalNumber");  // 0: the window's close box
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("close box") << 0;
}

// Two seconds into a 10 s signal the program is told to end: the sound stops, the program
// exits with status 0 and saves what it saves at exit, long before the signal would have ended.
void SignalMeetsItsEndTest::endsWhenToldDuringASignal() {
    QFETCH(int, signalNumber);
    if (signalNumber == 0 && qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("the close box needs the test desk's X server");
    QTemporaryDir dir;
    Program program(dir.path());
    const QString wav = dir.filePath(QStringLiteral("long.wav"));
    QVERIFY(writeSound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, {{700, 10000}}));
    const QString fired = dir.filePath(QStringLiteral("fired"));
    // Just after 23:59 no window of time holds.
    while (QTime::currentTime() >= QTime(23, 58, 45)) QTest::qWait(500);
    const QByteArray settings =
        "[Main]\r\nRingOnEvent=1\r\n[Scheduler]\r\nRightsAmount=1\r\n"
        "Right1=Long,T,0000-2359,0:1111111,1:" +
        enc(wav) + ",0,1:/bin/touch " + enc(fired) + "\r\n";
    QVERIFY(program.writeSettings(settings));
    program.start(signalNumber == 0 ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    QTRY_VERIFY_WITH_TIMEOUT(server_->streams() > 0, 8000);
    QTest::qWait(2000);
    QCOMPARE(program.process.state(), QProcess::Running);
    QElapsedTimer clock;
    clock.start();
    if (signalNumber != 0) {
        ::kill(pid_t(program.process.processId()), signalNumber);
    } else {
        const QStringList windows =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(program.process.processId()), QStringLiteral("--class"),
                 QStringLiteral("zorelik")})
                .split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!windows.isEmpty(), "the window is not shown during the firing");
        QProcess::execute(QStringLiteral(ZORELIK_CLOSE_WINDOW), {windows.first()});
    }
    // Far less than the 8 s the signal has left: a program that waits the signal out fails.
    const bool ended = program.process.waitForFinished(4000);
    qInfo("ended %lld ms after being told", qlonglong(clock.elapsed()));
    QVERIFY2(ended, "the program did not end during its signal");
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(server_->streams(), 0, 2000);
    // The window positions are saved at exit; the settings file is whole.
    QVERIFY(QFileInfo::exists(program.config() + QStringLiteral("/zorelik.INI")));
    QVERIFY(program.settings().startsWith("[Main]\r\nRingOnEvent=1\r\n"));
    QVERIFY(program.settings().contains(enc(wav)));
}

QTEST_GUILESS_MAIN(SignalMeetsItsEndTest)
#include "tst_SignalMeetsItsEnd.moc"
