// SPDX-License-Identifier: GPL-3.0-or-later
// The stop of a TV rule on a real X server, with the real launcher and real stand-in TV
// programs: among windows of the configured title the one of the program that the rule
// started is closed, and that program is ended when no window bears the title. Programs the
// rule did not start are never closed or signalled.
#include "platform/linux/ProcessLauncher.h"
#include "platform/linux/XcbTopLevelWindows.h"
#include "support/PortRig.h"

#include <signal.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace zorelik;
using namespace zorelik::test;

namespace {

// Not the stand-in's own title, which other tests on the same X server use at the same time.
constexpr char StandInTitle[] = "Zorelik TV Stop Test";
constexpr int WaitMs = 30000;  // a Qt program's first window, on a busy machine

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pids a stand-in wrote into its log, one per start.
QList<ProcessId> LoggedPids(const QString& log) {
    QList<ProcessId> pids;
    for (const QByteArray& line : ReadAll(log).split('\n')) {
        if (line.startsWith("pid=")) pids << line.mid(4).toLongLong();
    }
    return pids;
}
ProcessId LoggedPid(const QString& log) {
    const QList<ProcessId> pids = LoggedPids(log);
    return pids.isEmpty() ? 0 : pids.last();
}

// Alive and not a zombie.
bool Runs(ProcessId pid) {
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// The scheduler as the program builds it, with the real launcher and window finder.
struct RealTvRig : PortRig<ProcessLauncher, XcbTopLevelWindows> {
    int windowsTitled(const QString& title) {
        int n = 0;
        for (const WindowId w : windows.enumerate()) n += windows.title(w) == title;
        return n;
    }
};

}  // namespace

class TvStopTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void ownWindowAmongForeignOnesIsClosed();
    void ownProgramWithoutTitledWindowIsTerminated();

  private:
    // A copy of the stand-in in a folder of its own; returns its path.
    QString standIn(const QString& folder, const QString& name = QStringLiteral("tuner.bin"));
    // A stand-in that this test starts, so that it is none of the scheduler's.
    QString startForeign(const QString& folder);
    // The TV program the rule starts: a script that starts the stand-in beside it and waits,
    // so the window belongs to a grandchild of the launcher and both share the child's group.
    QString tvScript(const QString& folder);

    std::unique_ptr<QTemporaryDir> dir_;
    std::vector<std::unique_ptr<QProcess>> foreign_;
};

void TvStopTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TvStopTest::cleanup() {
    // What the rule started and a failed check left running (its script ends with it).
    for (const ProcessId pid : LoggedPids(dir_->filePath(QStringLiteral("ours/tuner.bin.log")))) {
        if (Runs(pid)) ::kill(pid_t(pid), SIGKILL);
    }
    for (auto& p : foreign_) {
        p->kill();
        p->waitForFinished();
    }
    foreign_.clear();
}

QString TvStopTest::standIn(const QString& folder, const QString& name) {
    QDir(dir_->path()).mkpath(folder);
    const QString path = dir_->filePath(folder + u'/' + name);
    if (!QFile::copy(QStringLiteral(ZORELIK_STAND_IN_TV), path)) return {};
    return path;
}

QString TvStopTest::startForeign(const QString& folder) {
    const QString program = standIn(folder);
    auto p = std::make_unique<QProcess>();
    p->start(program, {QLatin1String(StandInTitle)});
    if (!p->waitForStarted()) return {};
    foreign_.push_back(std::move(p));
    return program + QStringLiteral(".log");
}

QString TvStopTest::tvScript(const QString& folder) {
    const QString program = standIn(folder);
    const QString script = dir_->filePath(folder + QStringLiteral("/tuner.sh"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(QByteArray("#!/bin/sh\n\"$(dirname \"$0\")/tuner.bin\" '") + StandInTitle +
            "' &\nwait\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

void TvStopTest::ownWindowAmongForeignOnesIsClosed() {
    RealTvRig rig;
    // Two foreign players first: the oldest window is the last in stacking order, the one
    // the title alone would choose.
    const QString foreignLog1 = startForeign(QStringLiteral("foreign1"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.windowsTitled(StandInTitle), 1, WaitMs);
    const QString foreignLog2 = startForeign(QStringLiteral("foreign2"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.windowsTitled(StandInTitle), 2, WaitMs);

    rig.options.tvPath = tvScript(QStringLiteral("ours"));
    rig.options.tvTitle = QStringLiteral("zorelik tv stop test");  // Latin case does not matter
    rig.setRules({QStringLiteral("TV,T,0800-0900,0:1111111,0,0,0:7")});
    rig.tickAt(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    QCOMPARE(rig.errors, QStringList());
    const QString ownLog = dir_->filePath(QStringLiteral("ours/tuner.bin.log"));
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(ownLog).contains("channel=7"), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.windowsTitled(StandInTitle), 3, WaitMs);

    rig.tickAt(QDateTime(QDate(2024, 1, 1), QTime(9, 0, 1)));
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(ownLog).contains("closed"), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.windowsTitled(StandInTitle), 2, WaitMs);
    QTest::qWait(300);
    for (const QString& log : {foreignLog1, foreignLog2}) {
        QCOMPARE(ReadAll(log).count("closed"), 0);
        QVERIFY(Runs(LoggedPid(log)));
    }
    QCOMPARE(rig.windowsTitled(StandInTitle), 2);
    QCOMPARE(rig.errors, QStringList());
}

void TvStopTest::ownProgramWithoutTitledWindowIsTerminated() {
    RealTvRig rig;
    // A foreign player, its window of another title: it is not the rule's and is never
    // signalled.
    const QString foreignLog = startForeign(QStringLiteral("foreign"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.windowsTitled(StandInTitle), 1, WaitMs);

    rig.options.tvPath = tvScript(QStringLiteral("ours"));
    rig.options.tvTitle = QStringLiteral("Wayland-native Player");  // no window bears it
    rig.setRules({QStringLiteral("TV,T,0800-0900,0:1111111,0,0,0:7")});
    rig.tickAt(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    QCOMPARE(rig.errors, QStringList());
    const QString ownLog = dir_->filePath(QStringLiteral("ours/tuner.bin.log"));
    QTRY_VERIFY_WITH_TIMEOUT(LoggedPid(ownLog) != 0, WaitMs);
    const ProcessId own = LoggedPid(ownLog);
    QTRY_COMPARE_WITH_TIMEOUT(rig.windowsTitled(StandInTitle), 2, WaitMs);

    // The stop: the started script and the player it started (same group) get SIGTERM.
    rig.tickAt(QDateTime(QDate(2024, 1, 1), QTime(9, 0, 1)));
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(ownLog).contains("terminated"), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!Runs(own), WaitMs);
    QVERIFY(!ReadAll(ownLog).contains("closed"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.windowsTitled(StandInTitle), 1, WaitMs);

    // The next day the user ends the player before the window's end: the stop then has
    // nothing of ours to end, and signals nothing.
    rig.tickAt(QDateTime(QDate(2024, 1, 2), QTime(8, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(LoggedPids(ownLog).size(), 2, WaitMs);
    ::kill(pid_t(LoggedPid(ownLog)), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(!Runs(LoggedPid(ownLog)), WaitMs);
    QTest::qWait(300);  // the script ends with it, and the launcher reaps the script
    rig.tickAt(QDateTime(QDate(2024, 1, 2), QTime(9, 0, 1)));
    QTest::qWait(300);
    QVERIFY(Runs(LoggedPid(foreignLog)));
    QCOMPARE(ReadAll(foreignLog).count("terminated"), 0);
    QCOMPARE(ReadAll(foreignLog).count("closed"), 0);
    QCOMPARE(ReadAll(ownLog).count("terminated"), 1);
    QCOMPARE(rig.errors, QStringList());
}

QTEST_MAIN(TvStopTest)
#include "tst_TvStop.moc"
