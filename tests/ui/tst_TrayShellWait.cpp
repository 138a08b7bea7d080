// SPDX-License-Identifier: GPL-3.0-or-later
// The tray's window on a real X server with a real window manager: what the window manager
// is asked, and what it does with the window, as the X server tells another client.
#include "ui/TrayShell.h"
#include "ui/WindowRequests.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace zorelik;

namespace {

// A connection of its own: the window as other clients (a taskbar, a pager) see it.
struct Observer {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Observer() { xcb_disconnect(c); }

    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    // The window's ICCCM state: 0 withdrawn, 1 normal, 3 iconic.
    uint32_t wmState(QWidget& w) {
        const xcb_atom_t state = atom("WM_STATE");
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(w.winId()), state, state, 0, 2), nullptr);
        const uint32_t v = r && xcb_get_property_value_length(r) >= 4
                               ? *static_cast<uint32_t*>(xcb_get_property_value(r))
                               : 0;
        free(r);
        return v;
    }
    bool hasState(QWidget& w, const char* name) {
        auto* r =
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 0, xcb_window_t(w.winId()),
                                                    atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                                   nullptr);
        bool has = false;
        if (r && r->format == 32) {
            const auto* a = static_cast<xcb_atom_t*>(xcb_get_property_value(r));
            has = std::count(a, a + xcb_get_property_value_length(r) / 4, atom(name)) > 0;
        }
        free(r);
        return has;
    }
    bool offTaskbar(QWidget& w) {
        return hasState(w, "_NET_WM_STATE_SKIP_TASKBAR") || hasState(w, "_NET_WM_STATE_SKIP_PAGER");
    }
    uint8_t mapState(QWidget& w) {
        auto* r = xcb_get_window_attributes_reply(
            c, xcb_get_window_attributes(c, xcb_window_t(w.winId())), nullptr);
        const uint8_t m = r ? r->map_state : 0;
        free(r);
        return m;
    }
};

}  // namespace

class TrayShellWaitTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != u"xcb" || !OutOfSightMap::available())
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
        TrayShell shell(window);
        bool host = true;
        shell.icon().hostAvailable = [&host] { return host; };
        Observer x;
        shell.minimizeApplication();
        QVERIFY(shell.inTray());
        QVERIFY(!window.isVisible());

        shell.readyToRestore();
        QTRY_COMPARE(x.wmState(window), 3u);  // iconic: held by the window manager, not shown
        QTRY_VERIFY(window.isVisible() && window.isMinimized());  // as Qt learns it
        QVERIFY(shell.inTray());
        QVERIFY(x.hasState(window, "_NET_WM_STATE_SKIP_TASKBAR"));
        QVERIFY(x.hasState(window, "_NET_WM_STATE_SKIP_PAGER"));
        QCOMPARE(x.mapState(window), XCB_MAP_STATE_UNMAPPED);

        QFETCH(QString, end);
        if (end == u"restore") {
            shell.restoreApplication();
            QTRY_COMPARE(x.mapState(window), XCB_MAP_STATE_VIEWABLE);
            QTRY_COMPARE(x.wmState(window), 1u);
        } else if (end == u"host gone") {
            host = false;
            shell.trayHostChanged();
            QVERIFY(!shell.inTray());
        }
        QFETCH(bool, visible);
        QTRY_COMPARE_WITH_TIMEOUT(window.isVisible(), visible, 8000);
        if (visible) QTEST(window.isMinimized(), "minimized");
        QTRY_VERIFY(!x.offTaskbar(window));
        if (!visible) {
            QTRY_COMPARE(x.wmState(window), 0u);  // withdrawn
            // Shown from the tray later, it is on the taskbar.
            shell.restoreApplication();
            QTRY_COMPARE(x.wmState(window), 1u);
            QVERIFY(!x.offTaskbar(window));
        }
    }
};

QTEST_MAIN(TrayShellWaitTest)
#include "tst_TrayShellWait.moc"
