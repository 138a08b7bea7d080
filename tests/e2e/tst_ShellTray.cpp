// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under a desktop with a window manager and a tray host.
#include "support/ShellDesktop.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <QtTest>

#include <csignal>

using namespace zorelik::test;

namespace {
const QByteArray Minimal = "[Main]\r\nRingOnEvent=0\r\n";
}

class ShellTrayTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        program = std::make_unique<Program>();
        QTRY_VERIFY(desk.trayIcons().empty());  // the previous case's icon has gone
    }
    void cleanup() { program.reset(); }

    void startsDockedWithNoWindow() {
        program->start();
        waitDocked();
        QCOMPARE(desk.trayIcons().size(), size_t(1));
        const xcb_window_t main = desk.mainWindow();
        QVERIFY(main);
        QVERIFY(!desk.viewable(main));
        QVERIFY(!desk.managed(main));  // no taskbar entry
        // Starting reads the settings and writes nothing.
        QVERIFY(!QFile::exists(program->settingsFile()));
    }

    // Double click: the window comes, in front, and the icon leaves the tray; Esc sends the
    // window back and the icon returns.
    void doubleClickAndEsc() {
        program->start();
        const QRect icon = waitDocked();
        DoubleClick(icon);
        const xcb_window_t main = desk.mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(desk.activeWindow(), main, 5000);
        QTRY_VERIFY(desk.trayIcons().empty());
        // The first showing of the first run puts the frame at its first position.
        QTRY_COMPARE_WITH_TIMEOUT(desk.frameTopLeft(main), QPoint(253, 100), 3000);
        Key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!desk.viewable(main), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.managed(main), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(desk.trayIcons().size(), size_t(1), 5000);
    }

    // "Настройки..." keeps the icon; minimising afterwards still leaves a single one.
    void settingsItemThenMinimise() {
        program->start();
        RightClick(waitDocked());
        // The menu's first showing loads the fonts (nothing on screen before it needed them).
        QTRY_VERIFY_WITH_TIMEOUT(desk.menuShown(), 5000);
        Key(QStringLiteral("Down"));
        Key(QStringLiteral("Return"));
        const xcb_window_t main = desk.mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
        QCOMPARE(desk.trayIcons().size(), size_t(1));
        // Up and focused, as the user sees it: Qt asks for the focus once the window is
        // mapped, and a minimise sent before that request would be undone by it.
        QTRY_COMPARE_WITH_TIMEOUT(desk.activeWindow(), main, 5000);
        Xdotool({"windowminimize", QString::number(main)});
        QTRY_VERIFY_WITH_TIMEOUT(!desk.viewable(main), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.managed(main), 5000);
        QTest::qWait(300);
        QCOMPARE(desk.trayIcons().size(), size_t(1));
    }

    // A rule that comes true fires from the tray: its program starts, the window goes back
    // to the tray, and the icon rings (its pictures alternate) until the next tick.
    void ruleFiresFromTheTray() {
        const QString fired = program->folder() + QStringLiteral("/fired");
        // No window holds after 23:59:00, the latest end there is.
        while (QTime::currentTime() >= QTime(23, 59)) QTest::qWait(500);
        program->writeSettings(
            "[Main]\r\nRingOnEvent=0\r\n[Scheduler]\r\nRightsAmount=1\r\n"
            "Right1=Always,T,0000-2359,0:1111111,0,0,1:/bin/touch " +
            QFile::encodeName(fired) + "\r\n");
        program->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 8000);
        // The icon rings from the end of the firing to the next tick: watch from now on.
        QSet<QByteArray> pictures;
        for (int i = 0; i < 40; ++i) {
            const auto icons = desk.trayIcons();
            if (!icons.empty()) pictures.insert(desk.pixels(icons.front()));
            QTest::qWait(30);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!desk.viewable(desk.mainWindow()), 5000);
        QCOMPARE(desk.trayIcons().size(), size_t(1));
        QVERIFY2(pictures.size() >= 2, "the icon does not animate");
    }

    // An icon that nothing rang keeps its still picture.
    void stillIconStaysStill() {
        program->start();
        waitDocked();
        QTest::qWait(300);
        QSet<QByteArray> pictures;
        for (int i = 0; i < 10; ++i) {
            pictures.insert(desk.pixels(desk.trayIcons().front()));
            QTest::qWait(50);
        }
        QCOMPARE(pictures.size(), qsizetype(1));
    }

    // An error while loading is reported in a box captioned with the program's title; after
    // OK the start goes on into the tray.
    void loadErrorIsReportedAndStartGoesOn() {
        program->writeSettings("[Scheduler]\r\nRightsAmount=abc\r\n");
        QProcess& p = program->start();
        QTRY_VERIFY_WITH_TIMEOUT(desk.shownWindow(QStringLiteral("zorelik")) != 0, 8000);
        QVERIFY(desk.trayIcons().empty());
        Xdotool({"windowactivate", "--sync",
                 QString::number(desk.shownWindow(QStringLiteral("zorelik")))});
        Key(QStringLiteral("Return"));
        waitDocked();
        QCOMPARE(desk.shownWindow(QStringLiteral("zorelik")), xcb_window_t(0));
        QCOMPARE(p.state(), QProcess::Running);
    }

    // A second start brings the running one up and ends without a window or a file.
    void secondStartBringsTheFirstUp() {
        program->writeSettings(Minimal);
        program->start();
        waitDocked();
        const QDateTime written = QFileInfo(program->settingsFile()).lastModified();
        const QStringList files = QDir(program->folder()).entryList(QDir::AllEntries);
        QProcess& second = program->start();
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        const xcb_window_t main = desk.mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(desk.activeWindow(), main, 5000);
        QCOMPARE(program->first().state(), QProcess::Running);
        QCOMPARE(program->settings(), Minimal);
        QCOMPARE(QFileInfo(program->settingsFile()).lastModified(), written);
        QCOMPARE(QDir(program->folder()).entryList(QDir::AllEntries), files);
        QCOMPARE(desk.trayIcons().size(), size_t(1));
    }

    void simultaneousStartsLeaveOne() {
        std::vector<QProcess*> started;
        for (int i = 0; i < 4; ++i) started.push_back(&program->start());
        auto running = [&] {
            return std::count_if(started.begin(), started.end(),
                                 [](QProcess* p) { return p->state() != QProcess::NotRunning; });
        };
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 10000);
        for (QProcess* p : started)
            if (p->state() == QProcess::NotRunning) QCOMPARE(p->exitCode(), 0);
        waitDocked();
        QTest::qWait(500);
        QCOMPARE(running(), 1);
        QCOMPARE(desk.trayIcons().size(), size_t(1));
    }

    // A close request from the window system, with the window shown or sitting in the tray,
    // saves the settings and ends the program.
    void closeRequestSavesAndEnds_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("in the tray") << false;
        QTest::newRow("shown") << true;
    }
    void closeRequestSavesAndEnds() {
        QFETCH(bool, shown);
        program->writeSettings(Minimal);
        QProcess& p = program->start();
        const QRect icon = waitDocked();
        const xcb_window_t main = desk.mainWindow();
        if (shown) {
            DoubleClick(icon);
            QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
        }
        desk.requestClose(main);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(program->settings().contains("TVTitle=XYZ\r\n"));
        QVERIFY(program->settings().contains("RightsAmount=0\r\n"));
        QTRY_VERIFY(desk.trayIcons().empty());
    }

    void trayMenuCloseEnds() {
        program->writeSettings(Minimal);
        QProcess& p = program->start();
        RightClick(waitDocked());
        QTRY_VERIFY_WITH_TIMEOUT(desk.menuShown(), 5000);
        Key(QStringLiteral("Up"));  // the last item: "Закрыть"
        Key(QStringLiteral("Return"));
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(program->settings().contains("RightsAmount=0\r\n"));
        QTRY_VERIFY(desk.trayIcons().empty());
    }

    // The session ending ends the program without the close-time save.
    void terminationSkipsTheSave() {
        program->writeSettings(Minimal);
        QProcess& p = program->start();
        waitDocked();
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(program->settings(), Minimal);
    }

    // Where the user left the window is where it comes back in the next run.
    void placementKeptBetweenRuns() {
        QPoint left;
        {
            QProcess& p = program->start();
            DoubleClick(waitDocked());
            const xcb_window_t main = desk.mainWindow();
            QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
            Xdotool({"windowmove", QString::number(main), "140", "170"});
            QTest::qWait(300);
            left = desk.geometry(main).topLeft();
            desk.requestClose(main);
            QVERIFY(p.waitForFinished(5000));
        }
        QVERIFY(QFile::exists(program->placementFile()));
        QProcess& again = program->start();
        Q_UNUSED(again);
        DoubleClick(waitDocked());
        const xcb_window_t main = desk.mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(desk.geometry(main).topLeft(), left, 3000);
    }

  private:
    // The icon's place once it is docked.
    QRect waitDocked() {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(desk.trayIcons().size() == 1, 8000); }();
        const auto icons = desk.trayIcons();
        return icons.empty() ? QRect() : desk.geometry(icons.front());
    }

    ShellDesktop desk;
    std::unique_ptr<Program> program;
};

QTEST_GUILESS_MAIN(ShellTrayTest)
#include "tst_ShellTray.moc"
