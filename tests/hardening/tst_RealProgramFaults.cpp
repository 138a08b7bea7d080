// SPDX-License-Identifier: GPL-3.0-or-later
// The real program meets faults while its rules fire: a settings save that fails on a full
// disk (the signal must still be heard, recorded at the test sink), a rule 0 that cannot be
// shown (the next rule must still fire), and kill -9 in the middle of its saves, many hundred
// times (the settings file must be whole every time).

#include "support/SinkRecording.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <memory>

using namespace zorelik::test;

namespace {

// A copy of the real program in a folder of its own, its settings file beside it.
class Installed {
  public:
    explicit Installed(const QString& folder) : folder_(folder) {
        QFile::copy(QStringLiteral(ZORELIK_BUILD_DIR "/zorelik"), exe());
        // The sound module, where the program looks for it beside itself.
        QFile::link(QStringLiteral(ZORELIK_BUILD_DIR "/lib"), folder_ + QStringLiteral("/lib"));
    }
    ~Installed() { stop(); }
    QString exe() const { return folder_ + QStringLiteral("/zorelik"); }
    QString ini() const { return folder_ + QStringLiteral("/zorelik.INI"); }
    bool writeSettings(const QByteArray& bytes) const {
        QFile f(ini());
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    QByteArray settings() const {
        QFile f(ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QProcess& start() {
        process_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_ + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_->setProcessEnvironment(env);
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(exe(), {});
        process_->waitForStarted();
        return *process_;
    }
    void stop() {
        if (!process_ || process_->state() == QProcess::NotRunning) return;
        process_->kill();
        process_->waitForFinished(5000);
    }

  private:
    QString folder_;
    std::unique_ptr<QProcess> process_;
};

// No window holds after 23:59:00, the latest end there is.
void waitOutLastMinute() {
    while (QTime::currentTime() >= QTime(23, 58, 50)) QTest::qWait(500);
}

QByteArray enc(const QString& s) {
    return QFile::encodeName(s);
}

}  // namespace

class RealProgramFaultsTest : public QObject {
    Q_OBJECT
  private slots:
    void signalHeardWhileTheSaveFails();
    void badRuleZeroLeavesTheOthersFiring();
    void killedWhileSavingLeavesTheFileWhole();
};

// The disk is full when the due rule fires: showing it saves, and the save fails. The user
// hears the signal, the rule's program starts, and the program goes on running.
void RealProgramFaultsTest::signalHeardWhileTheSaveFails() {
    if (::geteuid() != 0) QSKIP("mounting a file system needs root");
    QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run inside the test desktop");
    QTemporaryDir dir, outside;
    // Room for the program itself, also as the larger sanitizer build, before the disk is filled.
    TmpfsMount fs(dir.path(), "size=96m");
    QVERIFY(fs.ok());
    Installed program(dir.path());
    const QString tone = outside.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeSound(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, {{1000, 800}}));
    const QString fired = outside.filePath(QStringLiteral("fired"));
    // The file's sound flag differs from the rule's, so the firing's save has bytes to write.
    waitOutLastMinute();
    QVERIFY(
        program.writeSettings("[Main]\r\nRingOnEvent=0\r\n[Scheduler]\r\nRightsAmount=1\r\n"
                              "Right1=Due,T,0000-2359,0:1111111,1:" +
                              enc(tone) + ",0,1:/bin/touch " + enc(fired) + "\r\n"));
    const QByteArray before = program.settings();
    FillUp(dir.path());

    const QString wav = outside.filePath(QStringLiteral("recorded.wav"));
    QProcess* p = nullptr;
    {
        SinkRecorder recorder(wav);
        QVERIFY(recorder.started());
        p = &program.start();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 15000);
        QTest::qWait(300);
    }
    const QVector<ToneRun> runs = toneRuns(wav);
    qInfo().noquote() << "heard:" << describe(runs);
    bool heard = false;
    for (const ToneRun& r : runs)
        heard = heard || (std::abs(r.frequencyHz - 1000) <= 50 && r.lengthMs >= 700);
    QVERIFY2(heard, "the signal was not heard");
    QTest::qWait(1500);
    QCOMPARE(p->state(), QProcess::Running);
    QCOMPARE(program.settings(), before);
}

// Rule 0 has a period that does not convert, so the editor cannot show it at start; rule 1 is
// due and fires all the same.
void RealProgramFaultsTest::badRuleZeroLeavesTheOthersFiring() {
    QTemporaryDir dir;
    Installed program(dir.path());
    const QString fired = dir.filePath(QStringLiteral("fired"));
    waitOutLastMinute();
    QVERIFY(
        program.writeSettings("[Scheduler]\r\nRightsAmount=2\r\n"
                              "Right1=Bad,T,0000-2359,x:1111111,0,0,1:\r\n"
                              "Right2=Due,T,0000-2359,0:1111111,0,0,1:/bin/touch " +
                              enc(fired) + "\r\n"));
    QProcess& p = program.start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 15000);
    QCOMPARE(p.state(), QProcess::Running);
}

// Each round starts the program on one version of the file; its first firing saves another
// (the sound flag follows the shown rule), and the program is killed the moment the save
// shows in the folder: at its temporary file's creation, its writing, its closing or its
// rename. The file is one of the two versions, whole, every time; the temporary files the
// kills leave behind stay ignored by the next starts.
void RealProgramFaultsTest::killedWhileSavingLeavesTheFileWhole() {
    // A round mostly waits for the program's first tick, so many lanes side by side cost little
    // more than one, also on two cores.
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer pass looks for memory faults, not for more torn files: fewer, slower rounds.
    constexpr int Lanes = 10, RoundsPerLane = 20;
#else
    constexpr int Lanes = 10, RoundsPerLane = 70;
#endif
    QTemporaryDir dir;
    auto version = [](bool ring) {
        QByteArray v = "[Main]\r\nRingOnEvent=" + QByteArray(ring ? "1" : "0") +
                       "\r\nScreenSaverOff=0\r\n[TVConfig]\r\nTVPath=\r\nTVTitle=XYZ\r\n"
                       "[Scheduler]\r\nRightsAmount=21\r\n";
        v += "Right1=Due,T,0000-2359,0:1111111,0,0,1:\r\n";
        for (int i = 2; i <= 21; ++i)
            v += "Right" + QByteArray::number(i) + "=Rule " + QByteArray::number(i) +
                 ",F,0800-0900,0:1111111,0,0,1:/bin/true " + QByteArray(900, char('a' + i)) +
                 "\r\n";
        return v;
    };
    const QByteArray a = version(true), b = version(false);

    struct Lane {
        std::unique_ptr<Installed> program;
        int watch = -1;
        int round = 0;
        bool running = false;
        QDeadlineTimer deadline;
    };
    std::vector<Lane> lanes(Lanes);
    for (int k = 0; k < Lanes; ++k) {
        const QString folder = dir.filePath(QString::number(k));
        QVERIFY(QDir().mkpath(folder));
        lanes[k].program = std::make_unique<Installed>(folder);
        lanes[k].watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(lanes[k].watch >= 0);
        QVERIFY(inotify_add_watch(lanes[k].watch, enc(folder).constData(),
                                  IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) >= 0);
    }

    int whole = 0, torn = 0, before = 0, after = 0, timeouts = 0;
    auto check = [&](Lane& lane) {
        lane.program->stop();
        const QByteArray now = lane.program->settings();
        if (now == a)
            ++before;
        else if (now == b)
            ++after;
        else
            ++torn;
        whole += now == a || now == b;
        lane.running = false;
        ++lane.round;
    };
    for (bool busy = true; busy;) {
        busy = false;
        for (Lane& lane : lanes) {
            if (lane.round >= RoundsPerLane) continue;
            busy = true;
            if (!lane.running) {
                waitOutLastMinute();
                QVERIFY(lane.program->writeSettings(a));
                char drain[4096];
                while (read(lane.watch, drain, sizeof drain) > 0) {
                }
                lane.program->start();
                lane.running = true;
                lane.deadline = QDeadlineTimer(10000);
                continue;
            }
            // The event the kill waits for this round: 0 creation, 1 a write, 2 the close, 3 the
            // rename; one kind of event after another, and a few microseconds' delay at random.
            const uint32_t kinds[] = {IN_CREATE, IN_MODIFY, IN_CLOSE_WRITE, IN_MOVED_TO};
            const uint32_t want = kinds[lane.round % 4];
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = read(lane.watch, buffer, sizeof buffer);
            bool hit = false;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                const QByteArray name = e->len ? QByteArray(e->name) : QByteArray();
                if ((e->mask & want) &&
                    (name.startsWith("zorelik.INI.saving") || name == "zorelik.INI"))
                    hit = true;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
            if (hit) {
                QThread::usleep(QRandomGenerator::global()->bounded(0u, 300u));
                check(lane);
            } else if (lane.deadline.hasExpired()) {
                ++timeouts;
                check(lane);
            }
        }
        QThread::usleep(200);
    }
    qInfo("%d kills: %d found the old file, %d the new one, %d torn; %d saw no save in time",
          Lanes * RoundsPerLane, before, after, torn, timeouts);
    QCOMPARE(torn, 0);
    QCOMPARE(whole, Lanes * RoundsPerLane);
    QVERIFY(timeouts < Lanes * RoundsPerLane / 10);
    for (Lane& lane : lanes) close(lane.watch);
}

QTEST_GUILESS_MAIN(RealProgramFaultsTest)
#include "tst_RealProgramFaults.moc"
