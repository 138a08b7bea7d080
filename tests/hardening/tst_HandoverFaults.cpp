// SPDX-License-Identifier: GPL-3.0-or-later
// The TV program's folder (and with it the hand-over file's) is missing when its rule fires:
// the user sees the program's "cannot write" error once, the window stays up, the TV program
// is not started with a wrong channel, and no rule is lost. Once the folder is back, the next
// firing writes the channel and starts the program.

#include "rules/Profile.h"
#include "support/PortRig.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace zorelik;
using namespace zorelik::test;

class HandOverFaultsTest : public QObject {
    Q_OBJECT
  private slots:
    void missingFolderThenBack();
};

void HandOverFaultsTest::missingFolderThenBack() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("tv"));
    SchedulerRig rig;
    rig.options.tvPath = folder + QStringLiteral("/tvviewer");
    const QString rule = QStringLiteral("Новости,T,0900-1000,0:1111111,0,0,0:7");
    rig.setRules({rule, QStringLiteral("Другое,T,0900-1000,0:1111111,0,0,1:/bin/true")});
    rig.shell.inTray = true;

    const QDate day(2024, 1, 1);
    rig.tickAt(QDateTime(day, QTime(9, 0)));
    const QString handOver = folder + QStringLiteral("/tvviewer.MSG");
    QCOMPARE(rig.errors, QStringList{QStringLiteral("Невозможно записать на ") + handOver});
    QVERIFY(rig.launcher.launches.isEmpty());
    QVERIFY(!rig.shell.log.contains(QStringLiteral("minimize")));  // the window stays up

    // Reported once, not on every tick; the other rule goes on.
    for (int s = 1; s < 5; ++s) rig.tickAt(QDateTime(day, QTime(9, 0, s)));
    QCOMPARE(rig.errors.size(), 1);
    QCOMPARE(rig.launcher.launches.size(), 1);
    QCOMPARE(rig.launcher.launches.front().file, QStringLiteral("/bin/true"));
    QCOMPARE(rig.store.Rules[0], rule);
    QCOMPARE(rig.store.RuleCount, 2);

    // The folder is back; the next day's window works as usual.
    QVERIFY(QDir().mkpath(folder));
    rig.tickAt(QDateTime(day, QTime(10, 1)));
    rig.tickAt(QDateTime(day.addDays(1), QTime(9, 0)));
    QCOMPARE(rig.errors.size(), 1);
    QCOMPARE(ReadProfileString(u"MainTVCtl", u"InitCh", {}, handOver), QStringLiteral("7"));
    QCOMPARE(
        rig.launcher.launches.count(FakeLauncher::Launch{rig.options.tvPath, {}, folder + u'/'}),
        1);
}

QTEST_APPLESS_MAIN(HandOverFaultsTest)
#include "tst_HandoverFaults.moc"
