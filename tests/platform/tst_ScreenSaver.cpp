// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-saver keep-alive against a stand-in org.freedesktop.ScreenSaver service on the
// session bus, and with no service at all.
#include "platform/linux/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

using namespace zorelik;

namespace {

// The service side, on a bus connection of its own.
class StandInScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
  public:
    QStringList calls;
    // Incremented before it is returned, so the first cookie is 42 and the second 43, which tells
    // the two inhibits apart in the calls.
    uint next = 41;
  public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        calls << QStringLiteral("Inhibit %1: %2").arg(application, reason);
        return ++next;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

}  // namespace

class ScreenSaverTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void noServiceIsFine();
    void inhibitWhileWanted();
};

void ScreenSaverTest::initTestCase() {
    // A skip here skips every test of the class.
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a session bus");
}

void ScreenSaverTest::noServiceIsFine() {
    ScreenSaverInhibitor inhibitor;
    for (int k = 0; k < 3; ++k) inhibitor.keepAlive(true);
    // Lets answers to the three requests arrive; none may be taken for a held inhibit. Dropping
    // the wish afterwards with nothing held must also be harmless.
    QTest::qWait(200);
    QVERIFY(!inhibitor.holdsInhibit());
    inhibitor.keepAlive(false);
}

void ScreenSaverTest::inhibitWhileWanted() {
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "svc");
    StandInScreenSaver saver;
    // The object is registered before the name, so whoever finds the service on the bus also finds
    // its object.
    QVERIFY(service.registerObject("/org/freedesktop/ScreenSaver", &saver,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService("org.freedesktop.ScreenSaver"));
    {
        ScreenSaverInhibitor inhibitor;
        inhibitor.keepAlive(true);
        // The cookie comes back asynchronously, so the test waits until it is held before going
        // on.
        QTRY_VERIFY(inhibitor.holdsInhibit());
        inhibitor.keepAlive(true);  // held: not asked again
        inhibitor.keepAlive(false);
        // Comparing the whole list also proves that the repeated keepAlive(true) sent no second
        // Inhibit and that the cookie given back is the one received.
        QTRY_COMPARE(saver.calls,
                     (QStringList{"Inhibit Зорелик: Отключать Screen Saver", "UnInhibit 42"}));
        inhibitor.keepAlive(true);
        QTRY_VERIFY(inhibitor.holdsInhibit());
    }
    // Ending the program gives the inhibit back.
    QTRY_COMPARE(saver.calls.size(), 4);
    // The block's end destroyed the inhibitor while it held 43, so its destructor made the fourth
    // call.
    QCOMPARE(saver.calls.last(), QStringLiteral("UnInhibit 43"));
    service.unregisterService("org.freedesktop.ScreenSaver");
    QDBusConnection::disconnectFromBus("svc");
}

QTEST_GUILESS_MAIN(ScreenSaverTest)
#include "tst_ScreenSaver.moc"
