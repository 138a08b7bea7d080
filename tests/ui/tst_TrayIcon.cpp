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
qint64 Key(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().pixel(0, 0);
}
}  // namespace

class TrayIconTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        tray = std::make_unique<TrayIcon>();
        tray->setIcon(Solid(Qt::red));
        tray->setIcons({Solid(Qt::red), Solid(Qt::yellow)});
    }

    void createdOutOfTrayAndStill() {
        QVERIFY(!tray->Active());
        QVERIFY(!tray->Animated());
        QCOMPARE(tray->Interval(), 150);
        QCOMPARE(Key(tray->currentPicture()), Key(Solid(Qt::red)));
    }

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
        QTRY_COMPARE_WITH_TIMEOUT(tray->pictureIndex(), 1, 2000);
        QCOMPARE(Key(tray->currentPicture()), Key(Solid(Qt::yellow)));
        QTRY_COMPARE_WITH_TIMEOUT(tray->pictureIndex(), 0, 2000);
        tray->setAnimated(false);
        QVERIFY(!tray->Animated());
        QCOMPARE(Key(tray->currentPicture()), Key(Solid(Qt::red)));
    }

    void animationRestartsAtFirstPicture() {
        tray->setAnimated(true);
        QTRY_COMPARE_WITH_TIMEOUT(tray->pictureIndex(), 1, 2000);
        tray->setAnimated(false);
        tray->setAnimated(true);
        QCOMPARE(tray->pictureIndex(), 0);
    }

    void noPicturesNoAnimation() {
        tray->setIcons({});
        tray->setAnimated(true);
        QVERIFY(!tray->Animated());
        QCOMPARE(Key(tray->currentPicture()), Key(Solid(Qt::red)));
    }

    // Single click raises Click only, double click DblClick only, the right button neither.
    void mouse_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("doubleClicks");
        QTest::newRow("left") << int(QSystemTrayIcon::Trigger) << 1 << 0;
        QTest::newRow("left double") << int(QSystemTrayIcon::DoubleClick) << 0 << 1;
        QTest::newRow("right") << int(QSystemTrayIcon::Context) << 0 << 0;
        QTest::newRow("middle") << int(QSystemTrayIcon::MiddleClick) << 0 << 0;
    }
    void mouse() {
        QFETCH(int, reason);
        QSignalSpy click(tray.get(), &TrayIcon::Click);
        QSignalSpy dbl(tray.get(), &TrayIcon::DblClick);
        emit tray->systemTray().activated(QSystemTrayIcon::ActivationReason(reason));
        QTEST(int(click.size()), "clicks");
        QTEST(int(dbl.size()), "doubleClicks");
    }

  private:
    std::unique_ptr<TrayIcon> tray;
};

QTEST_MAIN(TrayIconTest)
#include "tst_TrayIcon.moc"
