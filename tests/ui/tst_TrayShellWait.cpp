// SPDX-License-Identifier: GPL-3.0-or-later
// The tray's window on a real X server with a real window manager: what the window manager
// is asked, and what it does with the window, as the X server tells another client.
#include "platform/linux/XcbWindowRequests.h"
#include "support/ShellDesktop.h"
#include "ui/TrayShell.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <QtTest>

using namespace zorelik;

namespace {

// The window's state on the taskbar and the pager, as another client (a taskbar) reads it.
bool OffTaskbar(test::ShellDesktop& x, QWidget& w) {
    const auto id = xcb_window_t(w.winId());
    return x.hasState(id, "_NET_WM_STATE_SKIP_TASKBAR") ||
           x.hasState(id, "_NET_WM_STATE_SKIP_PAGER");
}

xcb_connection_t* QtConnection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

class TrayShellWaitTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != u"xcb" || !requests.outOfSightAvailable())
            QSKIP("needs an EWMH window manager on an X server");
    }

    // In the lead of a firing the window waits in the tray mapped minimised, off the taskbar
    // and the pager, so that the window manager only has to show it. However the wait ends,
    // the window is never left off the taskbar.
    void waitsOutOfSightForAFiring_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("the firing") << "restore" << true << false;
        QTest::newRow("no firing") << "none" << false << false;
        QTest::newRow("the tray host goes") << "host gone" << true << true;
    }
    void waitsOutOfSightForAFiring() {
        QWidget window;
        window.resize(320, 200);
        TrayShell shell(window, requests);
        bool host = true;
        shell.icon().hostAvailable = [&host] { return host; };
        test::ShellDesktop x;  // a connection of its own: the window as other clients see it
        const auto id = [&window] { return xcb_window_t(window.winId()); };
        shell.minimizeApplication();
        QVERIFY(shell.inTray());
        QVERIFY(!window.isVisible());

        shell.readyToRestore();
        QTRY_COMPARE(x.wmState(id()), 3);  // iconic: held by the window manager, not shown
        QTRY_VERIFY(window.isVisible() && window.isMinimized());  // as Qt learns it
        QVERIFY(shell.inTray());
        QVERIFY(x.hasState(id(), "_NET_WM_STATE_SKIP_TASKBAR"));
        QVERIFY(x.hasState(id(), "_NET_WM_STATE_SKIP_PAGER"));
        QVERIFY(!x.viewable(id()));

        QFETCH(QString, end);
        if (end == u"restore") {
            shell.restoreApplication();
            QTRY_VERIFY(x.viewable(id()));
            QTRY_COMPARE(x.wmState(id()), 1);
        } else if (end == u"host gone") {
            host = false;
            shell.trayHostChanged();
            QVERIFY(!shell.inTray());
        }
        QFETCH(bool, visible);
        QTRY_COMPARE_WITH_TIMEOUT(window.isVisible(), visible, 8000);
        if (visible) QTEST(window.isMinimized(), "minimized");
        QTRY_VERIFY(!OffTaskbar(x, window));
        if (!visible) {
            QTRY_COMPARE(x.wmState(id()), 0);  // withdrawn
            // Shown from the tray later, it is on the taskbar.
            shell.restoreApplication();
            QTRY_COMPARE(x.wmState(id()), 1);
            QVERIFY(!OffTaskbar(x, window));
        }
    }

  private:
    // On Qt's connection, as the program makes them (QTEST_MAIN makes the application first).
    XcbWindowRequests requests{QtConnection()};
};

QTEST_MAIN(TrayShellWaitTest)
#include "tst_TrayShellWait.moc"
