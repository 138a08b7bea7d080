// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TrayIcon.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorelik;

namespace {
QIcon Solid(Qt::GlobalColor color) {
    QPixmap p(16, 16);
    p.fill(color);
    return QIcon(p);
}
// Solid icons are one flat colour, so the top-left pixel is enough to tell two of them apart;
// QIcon itself has no equality operator. The unsigned 32-bit pixel value fits in qint64 unchanged.
qint64 Key(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().pixel(0, 0);
}
}  // namespace

class TrayIconTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before every test function and every data row, so each starts with a new
    // tray and no active or animated state carries over.
    void init() {
        tray = std::make_unique<TrayIcon>();
        tray->setIcon(Solid(Qt::red));
        // The first picture has the colour of the still one, so only yellow proves by colour that
        // the animation has moved; the tests read pictureIndex() for the rest.
        tray->setIcons({Solid(Qt::red), Solid(Qt::yellow)});
    }

    void createdOutOfTrayAndStill() {
        QVERIFY(!tray->Active());
        QVERIFY(!tray->Animated());
        QCOMPARE(tray->Interval(), 150);
        QCOMPARE(Key(tray->currentPicture()), Key(Solid(Qt::red)));
    }

    // Activations are not counted: after two calls with true, a single false takes the icon out of
    // the tray.
    void activeIsIdempotent() {
        tray->setActive(true);
        tray->setActive(true);
        QVERIFY(tray->Active());
        QVERIFY(tray->systemTray().isVisible());
        tray->setActive(false);
        QVERIFY(!tray->Active());
        QVERIFY(!tray->systemTray().isVisible());
    }

    // The two pictures alternate every step, starting with the first; switching off shows
    // the still picture again.
    void animationAlternates() {
        tray->setActive(true);
        tray->setAnimated(true);
        QCOMPARE(tray->pictureIndex(), 0);
        // At the default interval of 150 ms the limit of 2000 ms leaves room for about thirteen
        // steps, so a slow machine does not fail the test.
        QTRY_COMPARE_WITH_TIMEOUT(tray->pictureIndex(), 1, 2000);
        QCOMPARE(Key(tray->currentPicture()), Key(Solid(Qt::yellow)));
        QTRY_COMPARE_WITH_TIMEOUT(tray->pictureIndex(), 0, 2000);
        tray->setAnimated(false);
        QVERIFY(!tray->Animated());
        QCOMPARE(Key(tray->currentPicture()), Key(Solid(Qt::red)));
    }

    // Waiting for index 1 before stopping matters: stopped at 0, the restart would prove nothing.
    // The final check runs without returning to the event loop, so no timer step can come in
    // between.
    void animationRestartsAtFirstPicture() {
        tray->setAnimated(true);
        QTRY_COMPARE_WITH_TIMEOUT(tray->pictureIndex(), 1, 2000);
        tray->setAnimated(false);
        tray->setAnimated(true);
        QCOMPARE(tray->pictureIndex(), 0);
    }

    // With an empty list the request to animate is refused, not remembered as on, and the picture
    // given to setIcon stays.
    void noPicturesNoAnimation() {
        tray->setIcons({});
        tray->setAnimated(true);
        QVERIFY(!tray->Animated());
        QCOMPARE(Key(tray->currentPicture()), Key(Solid(Qt::red)));
    }

    // Single click raises Click only, double click DblClick only, the right button neither;
    // on a tray whose click is its activation (a StatusNotifierItem host) the click also
    // raises Activate, and on an XEmbed tray it does not.
    void mouse_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("clickActivates");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("doubleClicks");
        QTest::addColumn<int>("activations");
        QTest::newRow("left") << int(QSystemTrayIcon::Trigger) << false << 1 << 0 << 0;
        // The row sends DoubleClick alone, with no Trigger before it, hence 0 clicks.
        QTest::newRow("left double") << int(QSystemTrayIcon::DoubleClick) << false << 0 << 1 << 0;
        QTest::newRow("right") << int(QSystemTrayIcon::Context) << false << 0 << 0 << 0;
        QTest::newRow("middle") << int(QSystemTrayIcon::MiddleClick) << false << 0 << 0 << 0;
        QTest::newRow("item: activate") << int(QSystemTrayIcon::Trigger) << true << 1 << 0 << 1;
        QTest::newRow("item: right") << int(QSystemTrayIcon::Context) << true << 0 << 0 << 0;
        QTest::newRow("item: middle") << int(QSystemTrayIcon::MiddleClick) << true << 0 << 0 << 0;
    }
    void mouse() {
        QFETCH(int, reason);
        QFETCH(bool, clickActivates);
        tray->activatesOnClick = [clickActivates] { return clickActivates; };
        QSignalSpy click(tray.get(), &TrayIcon::Click);
        QSignalSpy dbl(tray.get(), &TrayIcon::DblClick);
        QSignalSpy activate(tray.get(), &TrayIcon::Activate);
        // Emitting Qt's own signal stands in for the mouse, so no tray host is needed. The spies
        // must already be connected here.
        emit tray->systemTray().activated(QSystemTrayIcon::ActivationReason(reason));
        QCoreApplication::processEvents();  // taken from the event loop
        QTEST(int(click.size()), "clicks");
        QTEST(int(dbl.size()), "doubleClicks");
        QTEST(int(activate.size()), "activations");
    }

  private:
    // Replaced by each init(); the last one goes with the test object, which QTEST_MAIN destroys
    // before the application.
    std::unique_ptr<TrayIcon> tray;
};

QTEST_MAIN(TrayIconTest)
#include "tst_TrayIcon.moc"
