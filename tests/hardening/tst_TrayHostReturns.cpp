// SPDX-License-Identifier: GPL-3.0-or-later
// The tray host dies (killed, as when the panel crashes) and comes back while the program sits
// in the tray. In between, the program's window must be reachable from the taskbar; when the
// host returns the icon docks again, just one, and the window leaves the taskbar. Nothing is
// lost: the program keeps running and its settings file is untouched.

#include "support/ShellDesktop.h"

#include <QtTest>

#include <csignal>

using namespace zorelik::test;

class TrayHostReturnsTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { stopTray(SIGTERM); }
    void killedAndBack();

  private:
    void startTray() {
        tray_ = std::make_unique<QProcess>();
        tray_->start(QStringLiteral("trayer"),
                     {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "160",
                      "--height", "32", "--SetDockType", "true"});
        QVERIFY(tray_->waitForStarted());
    }
    void stopTray(int signal) {
        if (!tray_) return;
        ::kill(pid_t(tray_->processId()), signal);
        tray_->waitForFinished(3000);
        tray_.reset();
    }

    ShellDesktop desk_;
    std::unique_ptr<QProcess> tray_;
};

void TrayHostReturnsTest::killedAndBack() {
    Program program;
    const QByteArray settings =
        "[Main]\r\nRingOnEvent=0\r\nScreenSaverOff=0\r\n[TVConfig]\r\nTVPath=\r\nTVTitle=XYZ\r\n"
        "[Scheduler]\r\nRightsAmount=1\r\nRight1=Утро,F,0700-0715,0:1111111,0,0,1:\r\n";
    program.writeSettings(settings);
    startTray();
    program.start();
    QTRY_COMPARE_WITH_TIMEOUT(desk_.trayIcons().size(), size_t(1), 10000);
    const xcb_window_t main = desk_.mainWindow();
    QVERIFY(main);

    for (int round = 0; round < 2; ++round) {
        stopTray(SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(desk_.managed(main), 8000);      // a taskbar entry again
        QTRY_COMPARE_WITH_TIMEOUT(desk_.wmState(main), 3, 5000);  // minimised, not popped up
        QCOMPARE(program.first().state(), QProcess::Running);

        startTray();
        QTRY_COMPARE_WITH_TIMEOUT(desk_.trayIcons().size(), size_t(1), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!desk_.managed(main), 5000);
        QVERIFY(!desk_.viewable(main));
        QTest::qWait(1500);  // a second icon would dock by now
        QCOMPARE(desk_.trayIcons().size(), size_t(1));
    }
    QCOMPARE(program.first().state(), QProcess::Running);
    QCOMPARE(program.settings(), settings);
}

QTEST_GUILESS_MAIN(TrayHostReturnsTest)
#include "tst_TrayHostReturns.moc"
