// SPDX-License-Identifier: GPL-3.0-or-later
// What every X adapter reads through XcbConnection, on a real X server: atoms from the cache
// without a request, properties by type and format, the window manager's check. Run on the
// test desktop (its window manager) and on one without a window manager, where the test plays
// one itself.
#include "platform/linux/XcbConnection.h"

#include <unistd.h>
#include <QTest>
#include <cstdlib>
#include <cstring>

using namespace zorelik;

namespace {

// A connection of the test's own, lent to XcbConnection as Qt lends its own.
struct Lender {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Lender() { xcb_disconnect(c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    xcb_window_t window() {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    void set(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint8_t format, const void* data,
             uint32_t count) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, prop, type, format, count, data);
    }
    void setWindow(xcb_window_t w, xcb_atom_t prop, xcb_window_t value) {
        set(w, prop, XCB_ATOM_WINDOW, 32, &value, 1);
    }
    // The sequence number of the next request: how many requests went between two calls.
    unsigned nextRequest() { return xcb_no_operation(c).sequence; }
    bool eventQueued() {
        xcb_flush(c);
        sync();
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        std::free(e);
        return e != nullptr;
    }
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

}  // namespace

class XcbConnectionTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        if (xcb_connection_has_error(lender.c)) QSKIP("needs an X server");
    }

    // Interned once, an atom comes from the cache with no request to the server, and it is
    // the server's atom for the name (another connection's).
    void atomsComeFromTheCache() {
        XcbConnection x(lender.c);
        const QByteArray fresh = "ZORELIK_TEST_" + QByteArray::number(getpid());
        x.intern({"_NET_WM_STATE", fresh.constData(), "WM_STATE"});
        const unsigned before = lender.nextRequest();
        const xcb_atom_t cached = x.atom(fresh.constData());
        const xcb_atom_t state = x.atom("_NET_WM_STATE");
        QCOMPARE(lender.nextRequest(), before + 1);  // only the probe itself went out
        XcbConnection other;
        QVERIFY(cached != XCB_ATOM_NONE);
        QCOMPARE(other.atom(fresh.constData()), cached);
        QCOMPARE(other.atom("_NET_WM_STATE"), state);
    }

    // A property is read whole with its type and format; values() only from 32-bit ones of
    // the type asked for.
    void readsProperties_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<int>("values");
        QTest::newRow("32-bit, the type asked for")
            << QByteArray("CARDINAL") << 32 << QByteArray("CARDINAL") << 3;
        QTest::newRow("32-bit, any type") << QByteArray("CARDINAL") << 32 << QByteArray() << 3;
        QTest::newRow("32-bit, another type")
            << QByteArray("CARDINAL") << 32 << QByteArray("WINDOW") << 0;
        QTest::newRow("8-bit text") << QByteArray("STRING") << 8 << QByteArray() << 0;
    }
    void readsProperties() {
        QFETCH(QByteArray, type);
        QFETCH(int, format);
        QFETCH(QByteArray, asked);
        XcbConnection x(lender.c);
        const xcb_window_t w = lender.window();
        const xcb_atom_t prop = x.atom("ZORELIK_TEST_PROPERTY");
        const uint32_t words[] = {7, 8, 9};
        const char text[] = "abcdefghijkl";
        if (format == 32)
            lender.set(w, prop, x.atom(type.constData()), 32, words, 3);
        else
            lender.set(w, prop, x.atom(type.constData()), 8, text, 12);
        const auto read = x.property(w, prop);
        QVERIFY(read);
        QCOMPARE(read->type, x.atom(type.constData()));
        QCOMPARE(int(read->format), format);
        QCOMPARE(read->bytes.size(), 12);
        const std::vector<uint32_t> values = x.values(
            w, prop,
            asked.isEmpty() ? xcb_atom_t(XCB_GET_PROPERTY_TYPE_ANY) : x.atom(asked.constData()));
        QTEST(int(values.size()), "values");
        if (!values.empty()) QCOMPARE(values, std::vector<uint32_t>(words, words + 3));
        QVERIFY(!x.property(w, x.atom("ZORELIK_TEST_UNSET")));
        xcb_destroy_window(lender.c, w);
    }

    // The lender's events stay its own.
    void borrowedConnectionKeepsItsEvents() {
        XcbConnection x(lender.c);
        const xcb_window_t w = lender.window();
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = x.atom("ZORELIK_TEST_MESSAGE");
        xcb_send_event(lender.c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        lender.sync();  // the event is in the lender's queue
        x.flushAndDrain();
        QVERIFY(lender.eventQueued());
        xcb_destroy_window(lender.c, w);
    }

    // The test desktop's window manager is found with what it supports. Without one, a
    // check window left behind by a manager that has gone is not one; one that names itself is.
    void findsTheWindowManager() {
        XcbConnection x(lender.c);
        if (x.windowManagerPresent()) {
            QVERIFY(x.windowManagerSupports({x.atom("_NET_ACTIVE_WINDOW")}));
            QVERIFY(!x.windowManagerSupports(
                {x.atom("_NET_ACTIVE_WINDOW"), x.atom("ZORELIK_TEST_UNSUPPORTED")}));
            return;
        }
        const xcb_atom_t check = x.atom("_NET_SUPPORTING_WM_CHECK");
        const xcb_atom_t supported = x.atom("_NET_SUPPORTED");
        const xcb_atom_t hidden = x.atom("_NET_WM_STATE_HIDDEN");
        const xcb_window_t wm = lender.window();
        lender.set(lender.root(), supported, XCB_ATOM_ATOM, 32, &hidden, 1);
        lender.setWindow(lender.root(), check, wm);
        QVERIFY(!x.windowManagerPresent());  // left behind: it does not name itself
        QVERIFY(!x.windowManagerSupports({hidden}));
        lender.setWindow(wm, check, wm);
        QVERIFY(x.windowManagerPresent());
        QVERIFY(x.windowManagerSupports({hidden}));
        QVERIFY(!x.windowManagerSupports({hidden, x.atom("_NET_ACTIVE_WINDOW")}));
        xcb_delete_property(lender.c, lender.root(), check);
        xcb_delete_property(lender.c, lender.root(), supported);
        xcb_destroy_window(lender.c, wm);
        lender.sync();
        QVERIFY(!x.windowManagerPresent());
    }

  private:
    Lender lender;
};

QTEST_GUILESS_MAIN(XcbConnectionTest)
#include "tst_XcbConnection.moc"
