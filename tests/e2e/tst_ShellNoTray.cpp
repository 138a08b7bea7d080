// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a desktop whose tray host comes late and goes again.
#include "support/ShellDesktop.h"

#include <QtTest>

using namespace zorelik::test;

class ShellNoTrayTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() {
        stopTray();
        program.reset();
    }

    // With no tray the program starts as a minimised window with a taskbar entry, and can be
    // brought up, where the user left it, and sent back like any window.
    void reachableWithoutTray() {
        program = std::make_unique<Program>();
        QVERIFY(QDir().mkpath(QFileInfo(program->placementFile()).absolutePath()));
        QFile placement(program->placementFile());
        QVERIFY(placement.open(QIODevice::WriteOnly));
        placement.write("[TForm1]\r\nNormPos=300,150,929,480\r\n");
        placement.close();
        program->start();
        const xcb_window_t main = waitMainWindow();
        QTRY_COMPARE_WITH_TIMEOUT(desk.wmState(main), 3, 8000);  // iconic
        // openbox sets WM_STATE while it takes the window on, and its client list only after.
        QTRY_VERIFY_WITH_TIMEOUT(desk.managed(main), 5000);
        Xdotool({"windowactivate", QString::number(main)});
        QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(desk.activeWindow(), main, 5000);
        // The saved place is the frame's corner; a window shown minimised at start took it
        // too (a move at its first showing used to make Qt map it normal, and lose the place).
        QTRY_COMPARE_WITH_TIMEOUT(desk.frameTopLeft(main), QPoint(300, 150), 8000);
        // Brought up by the user, it stays up: also within the moments after its minimised
        // start, when a window shown normal could still be a window manager's doing.
        QTest::qWait(2000);
        QCOMPARE(desk.wmState(main), 1);
        QVERIFY(desk.viewable(main));
        Key(QStringLiteral("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(desk.wmState(main), 3, 5000);
        QVERIFY(desk.managed(main));
    }

    // A tray that appears takes the icon and the window leaves the taskbar; a tray that goes
    // away gives the window back to the taskbar.
    void trayComesAndGoes() {
        program = std::make_unique<Program>();
        program->start();
        const xcb_window_t main = waitMainWindow();
        QTRY_COMPARE_WITH_TIMEOUT(desk.wmState(main), 3, 8000);
        startTray();
        QTRY_COMPARE_WITH_TIMEOUT(desk.trayIcons().size(), size_t(1), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.managed(main), 5000);
        QVERIFY(!desk.viewable(main));
        stopTray();
        QTRY_VERIFY_WITH_TIMEOUT(desk.managed(main), 8000);
        QCOMPARE(desk.wmState(main), 3);
        QCOMPARE(program->first().state(), QProcess::Running);
    }

  private:
    xcb_window_t waitMainWindow() {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(desk.mainWindow() != 0, 8000); }();
        return desk.mainWindow();
    }
    void startTray() {
        tray = std::make_unique<QProcess>();
        tray->start(QStringLiteral("trayer"),
                    {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "160",
                     "--height", "32", "--SetDockType", "true"});
        QVERIFY(tray->waitForStarted());
    }
    void stopTray() {
        if (!tray) return;
        tray->terminate();
        if (!tray->waitForFinished(3000)) tray->kill();
        tray.reset();
    }

    ShellDesktop desk;
    std::unique_ptr<Program> program;
    std::unique_ptr<QProcess> tray;
};

QTEST_GUILESS_MAIN(ShellNoTrayTest)
#include "tst_ShellNoTray.moc"
