// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowRequests.h"
#include "rules/Profile.h"
#include "ui/FormPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace zorelik;

// Drives a FormPlacement on a plain widget through showing, hiding, moving and closing, then reads
// the result back from an INI file or from the widget's position. Qt Test calls init() before each
// test function and each data row, so every run has its own folder, file path and 300x200 form at
// (50, 60). Tests that need a saved position call writeNormPos() before the form is shown, because
// the showing is when the position is applied. Each FormPlacement is a local of its test, so it is
// gone before the next init() replaces the form it was given.
class FormPlacementTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        file = dir->filePath(QStringLiteral("zorelik.INI"));
        form = std::make_unique<QWidget>();
        form->setFixedSize(300, 200);
        form->move(50, 60);
    }

    void fileBesideTheUsersConfig() {
        qputenv("XDG_CONFIG_HOME", dir->path().toUtf8());
        QCOMPARE(FormPlacement::PlacementFileName(QStringLiteral("/opt/app/zorelik.INI")),
                 dir->filePath(QStringLiteral("zorelik.INI")));
    }

    void neverShownSavesNothing() {
        FormPlacement placement(*form, QStringLiteral("TForm2"), file, false, requests);
        // The close event is sent by hand to a form that was never shown. Neither it nor a save at
        // exit may create the file, since there is no real position to keep.
        QCloseEvent close;
        QCoreApplication::sendEvent(form.get(), &close);
        placement.save(true);
        QVERIFY(!QFile::exists(file));
    }

    // Closing writes every key; Visible tells a close (0) from the end of the run (1).
    void savedKeys_data() {
        QTest::addColumn<bool>("atExit");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QString>("showCmd");
        QTest::addColumn<QString>("visible");
        QTest::newRow("closed") << false << false << "1"
                                << "0";
        QTest::newRow("at exit") << true << false << "1"
                                 << "1";
        QTest::newRow("at exit, in the tray") << true << true << "2"
                                              << "1";
    }
    void savedKeys() {
        QFETCH(bool, atExit);
        QFETCH(bool, minimized);
        FormPlacement placement(*form, QStringLiteral("TForm1"), file, true, requests);
        // The callback replaces the real window state, so a data row decides whether the form
        // counts as minimized. It refers to a local of this test, which is declared before the
        // placement and so outlives it.
        placement.minimizedNow = [&] { return minimized; };
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect r = form->frameGeometry();
        placement.save(atExit);
        const ProfileFile saved = ProfileFile::load(file);
        QCOMPARE(saved.read(u"TForm1", u"Flags", {}), QStringLiteral("0"));
        QTEST(saved.read(u"TForm1", u"ShowCmd", {}), "showCmd");
        QCOMPARE(saved.read(u"TForm1", u"PixelsPerInch", {}), QString::number(form->logicalDpiY()));
        QCOMPARE(saved.read(u"TForm1", u"MinMaxPos", {}), QStringLiteral("-1,-1,-1,-1"));
        // The four numbers are left, top, right and bottom, with right and bottom one past the
        // last pixel: left + width, where QRect::right() would give one less. A frameless 300x200
        // form at 50,60 is saved as 50,60,350,260.
        QCOMPARE(saved.read(u"TForm1", u"NormPos", {}), QStringLiteral("%1,%2,%3,%4")
                                                            .arg(r.left())
                                                            .arg(r.top())
                                                            .arg(r.left() + r.width())
                                                            .arg(r.top() + r.height()));
        QTEST(saved.read(u"TForm1", u"Visible", {}), "visible");
    }

    void closeSaves() {
        FormPlacement placement(*form, QStringLiteral("TForm2"), file, false, requests);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->close();
        QCOMPARE(ProfileFile::load(file).read(u"TForm2", u"Visible", {}), QStringLiteral("0"));
    }

    // Other sections of the file (the other window's) are kept.
    void keepsOtherSections() {
        ProfileFile other;
        other.write(u"TForm1", u"NormPos", QStringLiteral("1,2,3,4"));
        QVERIFY(other.save(file));
        FormPlacement placement(*form, QStringLiteral("TForm2"), file, false, requests);
        form->show();
        placement.save(false);
        QCOMPARE(ProfileFile::load(file).read(u"TForm1", u"NormPos", {}),
                 QStringLiteral("1,2,3,4"));
    }

    // A window shown after being hidden goes back where it was saved; the main window only
    // at its first showing in a run.
    void restoredWhenShown_data() {
        QTest::addColumn<bool>("restoreOnce");
        QTest::addColumn<bool>("restoredAgain");
        QTest::newRow("every showing") << false << true;
        QTest::newRow("first showing only") << true << false;
    }
    void restoredWhenShown() {
        QFETCH(bool, restoreOnce);
        QFETCH(bool, restoredAgain);
        // These edges describe a 300x200 window at (120, 130), the size the form already has, so
        // only the position can change.
        writeNormPos(QStringLiteral("120,130,420,330"));
        FormPlacement placement(*form, QStringLiteral("TForm2"), file, restoreOnce, requests);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->pos(), QPoint(120, 130));
        form->hide();
        // The move happens while the form is hidden. The second showing either undoes it from the
        // file or leaves the form where it was put.
        form->move(200, 210);
        form->show();
        QCOMPARE(form->pos() == QPoint(120, 130), restoredAgain);
    }

    // A position off every screen (a monitor since removed) or unreadable keeps the window
    // reachable.
    void unusablePositions_data() {
        QTest::addColumn<QString>("normPos");
        QTest::newRow("far right and below") << "30000,30000,30300,30200";
        QTest::newRow("far left and above") << "-30000,-30000,-29700,-29800";
        QTest::newRow("garbage") << "a,b,c,d";
        QTest::newRow("too few numbers") << "10,20";
    }
    void unusablePositions() {
        QFETCH(QString, normPos);
        writeNormPos(normPos);
        FormPlacement placement(*form, QStringLiteral("TForm2"), file, false, requests);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Only the top left corner of the frame has to be on the primary screen; the exact place
        // is left open.
        QVERIFY2(screen.contains(form->frameGeometry().topLeft()),
                 qPrintable(QStringLiteral("at %1,%2").arg(form->x()).arg(form->y())));
    }

    // With nothing usable saved, the window goes to its first position.
    void firstPosition_data() {
        QTest::addColumn<QString>("normPos");
        QTest::newRow("no file") << "";
        QTest::newRow("garbage") << "x,y,z,w";
    }
    void firstPosition() {
        QFETCH(QString, normPos);
        // A row without a value writes nothing, so the placement starts with no file in the
        // temporary folder.
        if (!normPos.isEmpty()) writeNormPos(normPos);
        FormPlacement placement(*form, QStringLiteral("TForm2"), file, false, requests);
        // Has to be set before the form is shown, as the position is chosen at the showing.
        placement.firstPosition = QPoint(257, 92);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->pos(), QPoint(257, 92));
    }

  private:
    // Seeds the section used by the tests that name their form TForm2. A QVERIFY that fails in
    // here records the failure but returns from this helper alone, so the calling test runs on.
    void writeNormPos(const QString& value) {
        ProfileFile f;
        f.write(u"TForm2", u"NormPos", value);
        QVERIFY(f.save(file));
    }

    std::unique_ptr<QTemporaryDir> dir;
    QString file;
    WindowRequests requests;  // offscreen: no window system to ask
    std::unique_ptr<QWidget> form;
};

QTEST_MAIN(FormPlacementTest)
#include "tst_FormPlacement.moc"
