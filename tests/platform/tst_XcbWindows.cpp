// SPDX-License-Identifier: GPL-3.0-or-later
// Top-level windows over a real X server: finding, titles, the active window, closing, and a
// real stand-in TV program started and closed by the scheduler on a rule's edges.
#include "platform/linux/ProcessLauncher.h"
#include "platform/linux/XcbTopLevelWindows.h"
#include "support/PortRig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>

using namespace zorelik;
using namespace zorelik::test;

namespace {

class ClosableWindow : public QWidget {
  public:
    int closes = 0;

  protected:
    void closeEvent(QCloseEvent* e) override {
        ++closes;
        e->ignore();  // stays, so a test can ask twice
    }
};

bool Listed(XcbTopLevelWindows& windows, WindowId w) {
    const std::vector<WindowId> all = windows.enumerate();
    return std::find(all.begin(), all.end(), w) != all.end();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The scheduler as the program builds it, with the real launcher and window finder.
using RealTvRig = PortRig<ProcessLauncher, XcbTopLevelWindows>;

}  // namespace

class XcbWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void findsWindowsMappedOrNot();
    void titlesWhole_data();
    void titlesWhole();
    void closeAsksTheWindow();
    void activeWindow();
    void vanishedWindow();
    void noDisplayFindsNothing();
    void standInTvStartedAndClosed();
};

void XcbWindowsTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server");
}

void XcbWindowsTest::findsWindowsMappedOrNot() {
    XcbTopLevelWindows windows;
    QWidget shown;
    shown.setWindowTitle("Shown window");
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QWidget hidden;
    hidden.setWindowTitle("Hidden window");
    const WindowId hiddenId = WindowId(hidden.winId());  // created, never mapped
    QApplication::sync();
    QVERIFY(Listed(windows, hiddenId));
    // The shown one may sit inside a window manager's frame: it is listed as itself.
    QTRY_VERIFY(Listed(windows, WindowId(shown.winId())));
    QCOMPARE(windows.title(WindowId(shown.winId())), QStringLiteral("Shown window"));
}

void XcbWindowsTest::titlesWhole_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("Latin") << "AVerTV 6";
    QTest::newRow("Cyrillic") << "Телевизор — канал 5";
    QTest::newRow("long") << QString(300, u'я') + "end";
}

void XcbWindowsTest::titlesWhole() {
    QFETCH(QString, title);
    XcbTopLevelWindows windows;
    QWidget w;
    w.setWindowTitle(title);
    const WindowId id = WindowId(w.winId());
    QApplication::sync();
    QCOMPARE(windows.title(id), title);
    QVERIFY(windows.exists(id));
}

void XcbWindowsTest::closeAsksTheWindow() {
    XcbTopLevelWindows windows;
    ClosableWindow w;
    w.setWindowTitle("Close me");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    windows.close(WindowId(w.winId()));
    QTRY_COMPARE(w.closes, 1);
    // Unmapped windows are asked the same way.
    w.hide();
    QApplication::sync();
    windows.close(WindowId(w.winId()));
    QTRY_COMPARE(w.closes, 2);
}

void XcbWindowsTest::activeWindow() {
    XcbTopLevelWindows windows;
    QWidget a, b;
    a.setWindowTitle("A");
    b.setWindowTitle("B");
    a.show();
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    // A window manager gives the newest window the focus: let it finish first.
    (void)QTest::qWaitFor([&] { return windows.foreground() == WindowId(b.winId()); }, 2000);
    windows.setForeground(WindowId(a.winId()));
    QTRY_COMPARE(windows.foreground(), WindowId(a.winId()));
    windows.setForeground(WindowId(b.winId()));
    QTRY_COMPARE(windows.foreground(), WindowId(b.winId()));
}

void XcbWindowsTest::vanishedWindow() {
    XcbTopLevelWindows windows;
    WindowId id = 0;
    {
        QWidget w;
        w.setWindowTitle("Short-lived");
        id = WindowId(w.winId());
        QApplication::sync();
        QVERIFY(windows.exists(id));
    }
    QApplication::sync();
    QVERIFY(!windows.exists(id));
    QCOMPARE(windows.title(id), QString());
    windows.close(id);  // an error from the server, quietly dropped
    windows.setForeground(id);
    QVERIFY(!windows.enumerate().empty());
}

void XcbWindowsTest::noDisplayFindsNothing() {
    XcbTopLevelWindows windows(":98765");
    QVERIFY(windows.enumerate().empty());
    QCOMPARE(windows.title(0x400001), QString());
    QVERIFY(!windows.exists(0x400001));
    QCOMPARE(windows.foreground(), WindowId(0));
    windows.close(0x400001);
    windows.setForeground(0x400001);
}

void XcbWindowsTest::standInTvStartedAndClosed() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("tv"));
    const QString program = dir.filePath("tv/stand-in tv");
    QVERIFY(QFile::copy(ZORELIK_STAND_IN_TV, program));
    const QString log = program + ".log";

    RealTvRig rig;
    rig.options.tvPath = program;
    rig.options.tvTitle = "ZORELIK STAND-IN TV";
    rig.setRules({QStringLiteral("TV,T,0800-0900,0:1111111,0,0,0:7")});

    for (int day = 1; day <= 2; ++day) {
        rig.tickAt(QDateTime(QDate(2024, 1, day), QTime(8, 0)));
        QCOMPARE(rig.errors, QStringList());
        QCOMPARE(ReadAll(program + ".MSG"), QByteArray("[MainTVCtl]\r\nInitCh=7\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(log).count("channel=7") == day, 15000);
        // Its window is up before the rule's window ends.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const WindowId w : rig.windows.enumerate()) {
                    if (TvProgram::TitleMatches(rig.windows.title(w), rig.options.tvTitle)) {
                        return true;
                    }
                }
                return false;
            }(),
            15000);
        rig.tickAt(QDateTime(QDate(2024, 1, day), QTime(9, 0, 1)));
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(log).count("closed") == day, 15000);
        // On the second day the window found the first day is gone: found and closed anew.
        QVERIFY(rig.scheduler.tv().TVWindow != 0);
    }
}

QTEST_MAIN(XcbWindowsTest)
#include "tst_XcbWindows.moc"
