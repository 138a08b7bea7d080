// SPDX-License-Identifier: GPL-3.0-or-later
// The wake helper zorelik-wake as it really runs: it arms a CLOCK_REALTIME_ALARM timer that
// fires while the machine is awake, holds no capability while it waits, refuses bad times, and
// without the capability is refused by the kernel, which the program reports. As root also as
// an unprivileged user, on a copy with the file capability set and on one without.
#include "platform/linux/HelperWake.h"
#include "platform/linux/SystemWake.h"

#include <signal.h>
#include <unistd.h>
#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zorelik;

namespace {

const QString Helper = QStringLiteral(ZORELIK_BUILD_DIR "/zorelik-wake");
constexpr char Nobody[] = "nobody";

qint64 Now() {
    return QDateTime::currentSecsSinceEpoch();
}

// The capability sets of a running process, from /proc: "CapEff CapPrm".
QString Capabilities(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString eff, prm;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("CapEff:")) eff = QString::fromLatin1(line.mid(7).trimmed());
        if (line.startsWith("CapPrm:")) prm = QString::fromLatin1(line.mid(7).trimmed());
    }
    return eff + u' ' + prm;
}

// The helper's own process (under runuser, the child of runuser).
qint64 HelperPid(const QProcess& p, bool viaRunuser) {
    if (!viaRunuser) return p.processId();
    QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(p.processId()));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().trimmed().split(' ').value(0).toLongLong();
}

struct Run {
    int exitCode = -1;
    QByteArray out, err;
    qint64 endedAt = 0;  // ms since the epoch
    QString caps;        // while it waited
};

// Runs a helper (optionally as `user`) for a moment `ahead` seconds on and waits for its end.
Run RunHelper(const QString& path, const QStringList& args, const char* user = nullptr) {
    QProcess p;
    if (user) {
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QLatin1String(user), QStringLiteral("--"), path} +
                    args);
    } else {
        p.start(path, args);
    }
    Run r;
    if (!p.waitForStarted(5000)) return r;
    // Its capabilities once it says it is armed.
    QElapsedTimer t;
    t.start();
    while (!p.canReadLine() && p.state() == QProcess::Running && t.elapsed() < 5000)
        p.waitForReadyRead(100);
    if (p.canReadLine()) {
        r.out = p.readLine().trimmed();
        r.caps = Capabilities(HelperPid(p, user != nullptr));
    }
    p.waitForFinished(15000);
    r.endedAt = QDateTime::currentMSecsSinceEpoch();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out += p.readAllStandardOutput().trimmed();
    r.err = p.readAllStandardError().trimmed();
    return r;
}

bool IsRoot() {
    return ::geteuid() == 0;
}

}  // namespace

class WakeHelperTest : public QObject {
    Q_OBJECT
  private slots:
    void badTimesAreRefused_data();
    void badTimesAreRefused();
    void firesWhileAwakeHoldingNoCapability();
    void unprivilegedWithTheCapability();
    void withoutTheCapabilityTheProgramSaysWhy();
    void endsWhenTheProgramLetsGo();
    void noWayToWakeIsSaid();
    void statusSaysWhenAndHow();

  private:
    // A folder every user may enter, with a copy of the helper; empty when none can be had.
    QString publicCopy(QTemporaryDir& dir);
};

void WakeHelperTest::badTimesAreRefused_data() {
    QTest::addColumn<QStringList>("args");
    const QString now = QString::number(Now());
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("two times") << QStringList{QString::number(Now() + 60),
                                              QString::number(Now() + 61)};
    QTest::newRow("not a number") << QStringList{QStringLiteral("tomorrow")};
    QTest::newRow("a sign") << QStringList{QStringLiteral("+") + QString::number(Now() + 60)};
    QTest::newRow("negative") << QStringList{QStringLiteral("-60")};
    QTest::newRow("trailing text") << QStringList{QString::number(Now() + 60) + u'x'};
    QTest::newRow("empty") << QStringList{QString()};
    QTest::newRow("the past") << QStringList{QString::number(Now() - 10)};
    QTest::newRow("now") << QStringList{QString::number(Now() - 1)};
    QTest::newRow("more than a year ahead") << QStringList{QString::number(Now() + 367LL * 86400)};
    QTest::newRow("thirteen digits") << QStringList{QStringLiteral("1000000000000")};
}

void WakeHelperTest::badTimesAreRefused() {
    QFETCH(QStringList, args);
    const Run r = RunHelper(Helper, args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(!r.out.contains("armed"), r.out.constData());
    QVERIFY2(r.err.startsWith("zorelik-wake: "), r.err.constData());
}

void WakeHelperTest::firesWhileAwakeHoldingNoCapability() {
    const qint64 at = Now() + 2;
    const Run r = RunHelper(Helper, {QString::number(at)});
    if (!IsRoot() && r.exitCode == 3) QSKIP("not root, and this build's helper has no capability");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("armed ") + QByteArray::number(at));
    QVERIFY2(r.endedAt >= at * 1000, qPrintable(QString::number(r.endedAt - at * 1000)));
    QVERIFY2(r.endedAt < at * 1000 + 5000, qPrintable(QString::number(r.endedAt - at * 1000)));
    // Armed, it keeps nothing: not even root's capabilities, nor the one it armed with.
    QCOMPARE(r.caps, QStringLiteral("0000000000000000 0000000000000000"));
}

QString WakeHelperTest::publicCopy(QTemporaryDir& dir) {
    if (!dir.isValid()) return {};
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup);
    const QString copy = dir.filePath(QStringLiteral("zorelik-wake"));
    if (!QFile::copy(Helper, copy)) return {};
    // Someone else's program may be run, not changed.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup);
    const Run probe = RunHelper(copy, {}, Nobody);
    if (probe.exitCode != 2) return {};  // the user cannot reach the folder
    return copy;
}

void WakeHelperTest::unprivilegedWithTheCapability() {
    if (!IsRoot()) QSKIP("needs root: setcap, and a run as another user");
    if (QStandardPaths::findExecutable(QStringLiteral("setcap")).isEmpty())
        QSKIP("setcap (libcap2-bin) is not installed");
    QTemporaryDir dir(QStringLiteral("/tmp/zorelik-wake-XXXXXX"));
    const QString copy = publicCopy(dir);
    if (copy.isEmpty()) QSKIP("no folder the user nobody can enter under /tmp");
    if (QProcess::execute(QStringLiteral("setcap"), {QStringLiteral("cap_wake_alarm+ep"), copy}) !=
        0)
        QSKIP("this file system keeps no file capabilities");

    const qint64 at = Now() + 2;
    const Run r = RunHelper(copy, {QString::number(at)}, Nobody);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(r.out, QByteArray("armed ") + QByteArray::number(at));
    QVERIFY(r.endedAt >= at * 1000);
    QCOMPARE(r.caps, QStringLiteral("0000000000000000 0000000000000000"));
}

void WakeHelperTest::withoutTheCapabilityTheProgramSaysWhy() {
    QTemporaryDir dir(QStringLiteral("/tmp/zorelik-wake-XXXXXX"));
    QString helper = Helper;
    if (IsRoot()) {
        // Root may always arm one: the helper runs as nobody, without the capability.
        const QString copy = publicCopy(dir);
        if (copy.isEmpty()) QSKIP("no folder the user nobody can enter under /tmp");
        const Run r = RunHelper(copy, {QString::number(Now() + 60)}, Nobody);
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains("cap_wake_alarm"), r.err.constData());
        helper = dir.filePath(QStringLiteral("as-nobody"));
        QFile script(helper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec runuser -u nobody -- " + copy.toUtf8() + " \"$@\"\n");
        script.close();
        QFile::setPermissions(helper, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    HelperWake wake(helper);
    QStringList failures;
    bool armed = false;
    wake.onFailed = [&](const QString& why) { failures << why; };
    wake.onArmed = [&](qint64) { armed = true; };
    wake.arm(Now() + 60);
    QTRY_VERIFY_WITH_TIMEOUT(!failures.isEmpty() || armed, 5000);
    if (armed) QSKIP("this build's helper holds the capability");
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures[0].contains(QStringLiteral("нет права будить компьютер")) &&
                 failures[0].contains(QStringLiteral("setcap cap_wake_alarm+ep")),
             qPrintable(failures[0]));
}

// Cleared, replaced or left behind by its program, the helper goes at once.
void WakeHelperTest::endsWhenTheProgramLetsGo() {
    if (!IsRoot() && RunHelper(Helper, {QString::number(Now() + 1)}).exitCode == 3)
        QSKIP("not root, and this build's helper has no capability");
    {
        HelperWake wake(Helper);
        int armed = 0;
        wake.onArmed = [&](qint64) { ++armed; };
        wake.arm(Now() + 3600);
        QTRY_COMPARE_WITH_TIMEOUT(armed, 1, 5000);
        const qint64 first = wake.processId();
        wake.arm(Now() + 3600);  // the same moment: the same helper
        wake.arm(Now() + 7200);
        QTRY_COMPARE_WITH_TIMEOUT(armed, 2, 5000);
        QVERIFY(wake.processId() != first);
        QVERIFY(::kill(pid_t(first), 0) != 0);
        const qint64 second = wake.processId();
        wake.clear();
        QCOMPARE(wake.processId(), 0);
        QVERIFY(::kill(pid_t(second), 0) != 0);
    }
    // A program that dies leaves its end of the pipe closed: the helper sees it and ends.
    QProcess p;
    p.start(Helper, {QString::number(Now() + 3600)});
    QVERIFY(p.waitForReadyRead(5000));
    QElapsedTimer t;
    t.start();
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(2000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(t.elapsed() < 1000);
}

void WakeHelperTest::noWayToWakeIsSaid() {
    QTemporaryDir empty;
    // A bus of nobody's: no power manager on it.
    SystemWake wake(empty.path(), QDBusConnection(QStringLiteral("none")));
    QVERIFY2(wake.status().startsWith(QStringLiteral("Компьютер не будет разбужен")),
             qPrintable(wake.status()));
    QVERIFY(wake.status().contains(QStringLiteral("zorelik-wake")));
    wake.arm(Now() + 60);  // nothing to arm with, nothing breaks
}

// The status line as the window shows it: the moment and the way, or why there is none.
void WakeHelperTest::statusSaysWhenAndHow() {
    SystemWake wake(QStringLiteral(ZORELIK_BUILD_DIR), QDBusConnection(QStringLiteral("none")));
    QStringList told;
    wake.onStatus = [&](const QString& s) { told << s; };
    QVERIFY2(wake.status().isEmpty(), qPrintable(wake.status()));
    const qint64 at = (Now() / 60 + 90) * 60;  // a whole minute, an hour and a half on
    wake.arm(at);
    QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), 5000);
    if (told.last().contains(QStringLiteral("нет права"))) {
        QVERIFY(!IsRoot());
        QSKIP("not root, and this build's helper has no capability");
    }
    const QString when =
        QDateTime::fromSecsSinceEpoch(at).toString(QStringLiteral("dd.MM.yyyy в HH:mm"));
    QCOMPARE(told.last(),
             QStringLiteral("Компьютер проснётся к правилу %1 (zorelik-wake)").arg(when));
    wake.settle(2000);
    wake.clear();
    QCOMPARE(
        told.last(),
        QStringLiteral("Будить компьютер не нужно: ни одно правило не сработает в ближайший год"));
}

QTEST_GUILESS_MAIN(WakeHelperTest)
#include "tst_WakeHelper.moc"
