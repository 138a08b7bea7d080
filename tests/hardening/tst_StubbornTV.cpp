// SPDX-License-Identifier: GPL-3.0-or-later
// The TV program ignores the close request at the end of its rule's window. The program sends
// the request, does not wait for the window to go, keeps ticking, and sends it again at the
// next falling edge to the same window; once the TV program is gone, a stop sends nothing and
// reports nothing. Real X windows, a real TV stand-in.

#include "platform/linux/XcbTopLevelWindows.h"
#include "support/PortRig.h"

#include <QProcess>
#include <QTest>

using namespace zorelik;
using namespace zorelik::test;

class StubbornTVTest : public QObject {
    Q_OBJECT
  private slots:
    void closeRefusedIsSentAgainLater();
};

namespace {

// Waits for the stand-in's next line.
QString nextLine(QProcess& p, int timeoutMs = 5000) {
    if (!p.canReadLine()) p.waitForReadyRead(timeoutMs);
    return p.canReadLine() ? QString::fromUtf8(p.readLine()).trimmed() : QString();
}

}  // namespace

void StubbornTVTest::closeRefusedIsSentAgainLater() {
    QProcess tv;
    tv.start(QStringLiteral(ZORELIK_BUILD_DIR "/tests/programs/zorelik_stubborn_tv"),
             {QStringLiteral("Stubborn TV")});
    QVERIFY(tv.waitForStarted());
    const QString shown = nextLine(tv);
    QVERIFY2(shown.startsWith(u"shown "), qPrintable(shown));

    PortRig<FakeLauncher, XcbTopLevelWindows> rig;
    rig.options.tvTitle = QStringLiteral("stubborn tv");  // Latin case does not matter
    rig.addRule(QStringLiteral("Кино,T,0900-1000,0:1111111,0,0,0:3"));
    // Let the window reach the X server's list of clients before the first stop looks.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (WindowId w : rig.windows.enumerate())
                if (rig.windows.title(w) == u"Stubborn TV") return true;
            return false;
        }(),
        5000);

    const QDate day(2024, 1, 1);
    QCOMPARE(rig.tickAt(QDateTime(day, QTime(9, 30))), QString());
    QCOMPARE(rig.tickAt(QDateTime(day, QTime(10, 1))), QString());
    QCOMPARE(nextLine(tv), QStringLiteral("refused"));
    const WindowId tvWindow = rig.scheduler.tv().TVWindow;
    QVERIFY(tvWindow != 0);
    QVERIFY(rig.windows.exists(tvWindow));
    QCOMPARE(tv.state(), QProcess::Running);

    // The program goes on ticking; the next day's window ends with the same request.
    QCOMPARE(rig.tickAt(QDateTime(day, QTime(10, 2))), QString());
    QCOMPARE(rig.tickAt(QDateTime(day.addDays(1), QTime(9, 30))), QString());
    QCOMPARE(rig.tickAt(QDateTime(day.addDays(1), QTime(10, 1))), QString());
    QCOMPARE(nextLine(tv), QStringLiteral("refused"));
    QCOMPARE(rig.scheduler.tv().TVWindow, tvWindow);

    // The user ends the TV program: the next stop finds no window and sends nothing.
    tv.kill();
    QVERIFY(tv.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.windows.exists(tvWindow), 5000);
    QCOMPARE(rig.tickAt(QDateTime(day.addDays(2), QTime(9, 30))), QString());
    QCOMPARE(rig.tickAt(QDateTime(day.addDays(2), QTime(10, 1))), QString());
    QCOMPARE(rig.scheduler.tv().TVWindow, WindowId(0));
    QCOMPARE(rig.list.shown.size(), 3);
}

QTEST_GUILESS_MAIN(StubbornTVTest)
#include "tst_StubbornTV.moc"
