// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowRequests.h"
#include "platform/linux/LinuxSettingsLocation.h"
#include "rules/Profile.h"
#include "support/FakeTimer.h"
#include "ui/ErrorReport.h"
#include "ui/RuleEditor.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace zorelik;

namespace {

// A widget or action of the window, found by the name the users' files and the menus know.
template <class T>
T& Child(QWidget& parent, const char* name) {
    parent.ensurePolished();  // what the window makes for its first showing
    T* child = parent.findChild<T*>(QLatin1String(name));
    if (!child) qFatal("no child named %s", name);
    return *child;
}
// Counts the Esc presses a control receives.
class EscCounter : public QObject {
  public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            ++count;
        return false;
    }
};

struct Box {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::Critical;
};

// Runs `open`, records the modal box it shows and closes it with OK.
template <class F>
Box CaptureBox(F open) {
    Box box;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown) return;
        box = {shown->windowTitle(), shown->text(), shown->icon()};
        shown->button(QMessageBox::Ok)->click();
    });
    open();
    return box;
}
}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", dir->filePath(QStringLiteral("config")).toUtf8());
        exe = dir->filePath(QStringLiteral("zorelik"));
        ini = dir->filePath(QStringLiteral("zorelik.INI"));
        store = RuleStore{};
        tick.noTimerLeft = false;
        tick.setEnabled(false);
        options = UserOptions{};
        schedulerReady = false;
        settings = std::make_unique<Settings>(store, options, exe, location);
        form = std::make_unique<TForm1>(store, *settings, options, requests);
        form->setTickTimer(&tick);
        form->RxTrayIcon1().hostAvailable = [this] { return trayHost; };
        trayHost = true;
        reports.clear();
        SetErrorReportSink([this](const QString& t) { reports << t; });
    }
    void cleanup() {
        form.reset();
        SetErrorReportSink({});
    }

    void frame() {
        QCOMPARE(form->objectName(), QStringLiteral("TForm1"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Зорелик v.1.03"));
        QCOMPARE(form->pos(), QPoint(253, 100));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The client area below the menu bar, status bar included.
        QCOMPARE(form->centralWidget()->width(), 629);
        QCOMPARE(form->centralWidget()->height() + Child<QStatusBar>(*form, "StatusBar1").height(),
                 311);
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!form->windowIcon().isNull());
        QCOMPARE(form->editor().geometry(), QRect(0, 0, 629, 262));
        QCOMPARE(Child<QStatusBar>(*form, "StatusBar1").height(), 19);
        QVERIFY(Child<QStatusBar>(*form, "StatusBar1").currentMessage().isEmpty());
        QCOMPARE(Child<QCheckBox>(*form, "CheckBox9").text(),
                 QStringLiteral("Отключать Screen Saver (\"хранитель экрана\")"));
        QVERIFY(!Child<QCheckBox>(*form, "CheckBox9").isChecked());
        QCOMPARE(Child<QPushButton>(*form, "BitBtn4").text(), QStringLiteral("Закрыть"));
        // The strip between the rule area and the status bar holds both controls.
        for (QWidget* w : {static_cast<QWidget*>(&Child<QCheckBox>(*form, "CheckBox9")),
                           static_cast<QWidget*>(&Child<QPushButton>(*form, "BitBtn4"))}) {
            QVERIFY(w->geometry().top() >= 262);
            QVERIFY(w->geometry().bottom() < 292);
        }
        QVERIFY(Child<QPushButton>(*form, "BitBtn4").geometry().right() > 560);
    }

    // What the scheduler reports of a program that cannot start stays in the status line,
    // whole, until the next report, also while the window is out of sight.
    void actionFailureInTheStatusLine() {
        const QString first = QStringLiteral(
            "Невозможно запустить «/opt/my dir/prog.sh»: нет такой программы или файла");
        form->setStatusLine(first);
        // Made for the first showing, which then shows the line.
        QVERIFY(!form->findChild<QStatusBar*>());
        auto& bar = Child<QStatusBar>(*form, "StatusBar1");
        QCOMPARE(bar.currentMessage(), first);
        QTest::qWait(100);
        QCOMPARE(bar.currentMessage(), first);
        form->setStatusLine(QStringLiteral("Невозможно запустить «x»: Permission denied"));
        QCOMPARE(bar.currentMessage(),
                 QStringLiteral("Невозможно запустить «x»: Permission denied"));
    }

    void menus_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("N2") << "N2"
                            << "&Сохранить установки"
                            << "Shift+F9";
        QTest::newRow("N4") << "N4"
                            << "&Содержание"
                            << "F1";
        QTest::newRow("N6") << "N6"
                            << "&О программе"
                            << "Ctrl+J";
    }
    void menus() {
        QFETCH(QString, name);
        auto* action = form->findChild<QAction*>(name);
        QVERIFY(action);
        QTEST(action->text(), "caption");
        QTEST(action->shortcut().toString(), "shortcut");
    }

    void menuBar() {
        auto* bar = form->findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
        QVERIFY(bar);
        QStringList top;
        for (QAction* a : bar->actions()) top << a->text();
        QCOMPARE(top, (QStringList{"&Файл", "&Помощь"}));
        auto* help = form->findChild<QMenu*>(QStringLiteral("N3"));
        QVERIFY(help);
        QCOMPARE(help->actions().size(), 3);
        QVERIFY(help->actions()[1]->isSeparator());
        QStringList popup;
        for (QAction* a : Child<QMenu>(*form, "PopupMenu1").actions()) popup << a->text();
        QCOMPARE(popup, (QStringList{"Настройки...", "Закрыть"}));
        QVERIFY(form->RxTrayIcon1().systemTray().toolTip().isEmpty());
    }

    // The loop's first act puts the icon in the tray and shows no window.
    void startsInTheTray() {
        form->startRunning();
        QVERIFY(form->settings().AppRunning);
        QTRY_VERIFY(form->shell().trayActive());
        QVERIFY(!form->isVisible());
        QVERIFY(form->isApplicationMinimized());
        QVERIFY(!form->shell().trayAnimated());
    }

    // Each way back and forth between the tray and the window, as a sequence of steps.
    void trayAndWindow_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("iconInTray");
        QTest::newRow("double click") << QStringList{"dbl"} << true << false;
        QTest::newRow("settings item") << QStringList{"N8"} << true << true;
        QTest::newRow("settings item, then Esc") << QStringList{"N8", "esc"} << false << true;
        QTest::newRow("double click, then Esc") << QStringList{"dbl", "esc"} << false << true;
        QTest::newRow("double click, minimise box")
            << QStringList{"dbl", "minimise box"} << false << true;
        QTest::newRow("settings item, minimise box")
            << QStringList{"N8", "minimise box"} << false << true;
        QTest::newRow("double click twice") << QStringList{"dbl", "dbl"} << true << false;
        QTest::newRow("restore while shown") << QStringList{"N8", "restore"} << true << true;
        // A StatusNotifierItem host's activation: as the double click from the tray, as the
        // minimise box from a shown window whose icon is in the tray.
        QTest::newRow("activate") << QStringList{"activate"} << true << false;
        QTest::newRow("activate, then Esc") << QStringList{"activate", "esc"} << false << true;
        QTest::newRow("settings item, then activate")
            << QStringList{"N8", "activate"} << false << true;
        QTest::newRow("settings item, activate, activate")
            << QStringList{"N8", "activate", "activate"} << true << false;
        // An XEmbed tray's double click comes after a click, which must not open or close.
        QTest::newRow("XEmbed click, double click") << QStringList{"click", "dbl"} << true << false;
        QTest::newRow("settings item, XEmbed click") << QStringList{"N8", "click"} << true << true;
    }
    void trayAndWindow() {
        QFETCH(QStringList, steps);
        int left = 0;  // the tick is told to take up every second again
        form->shell().onTrayLeft = [&left] { ++left; };
        form->startRunning();
        QTRY_VERIFY(form->shell().trayActive());
        QVERIFY(form->shell().inTray());
        for (const QString& step : steps) {
            form->RxTrayIcon1().activatesOnClick = [on = step == u"activate"] { return on; };
            if (step == u"dbl")
                emit form->RxTrayIcon1().systemTray().activated(QSystemTrayIcon::DoubleClick);
            else if (step == u"activate" || step == u"click")
                emit form->RxTrayIcon1().systemTray().activated(QSystemTrayIcon::Trigger);
            else if (step == u"N8")
                Child<QAction>(*form, "N8").trigger();
            else if (step == u"restore")
                form->shell().restoreApplication();
            else if (step == u"esc")
                QTest::keyClick(&Child<QCheckBox>(*form, "CheckBox9"), Qt::Key_Escape);
            else if (step == u"minimise box")
                form->setWindowState(Qt::WindowMinimized);
            QTest::qWait(20);
        }
        QFETCH(bool, visible);
        QTRY_COMPARE(form->isVisible(), visible);
        QTEST(form->shell().trayActive(), "iconInTray");
        QCOMPARE(form->isApplicationMinimized(), !visible);
        QCOMPARE(form->RxTrayIcon1().systemTray().isVisible(), form->shell().trayActive());
        QCOMPARE(form->shell().inTray(), !visible);
        if (visible) QVERIFY(left > 0);
    }

    void singleClickDoesNothing() {
        form->startRunning();
        QTRY_VERIFY(form->shell().trayActive());
        emit form->RxTrayIcon1().systemTray().activated(QSystemTrayIcon::Trigger);
        QTest::qWait(50);
        QVERIFY(!form->isVisible());
        QVERIFY(form->shell().trayActive());
    }

    // No tray host: minimising leaves an ordinary minimised window; when a tray comes the
    // window goes there, and when it goes away the window comes back to the taskbar.
    void withoutTray() {
        trayHost = false;
        form->startRunning();
        QTRY_VERIFY(form->isVisible());
        QVERIFY(form->isMinimized());
        QVERIFY(form->shell().trayActive());
        // The desktop tells of the tray host's coming and going, as its events do.
        trayHost = true;
        form->shell().trayHostChanged();
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 3000);
        trayHost = false;
        form->shell().trayHostChanged();
        QTRY_VERIFY_WITH_TIMEOUT(form->isVisible(), 3000);
        QVERIFY(form->isMinimized());
        // Restored from the taskbar, it is the shown state again.
        Child<QAction>(*form, "N8").trigger();
        QTRY_VERIFY(!form->isMinimized());
        QVERIFY(!form->isApplicationMinimized());
    }

    // A tray host that comes or goes is followed at once when the desktop tells, not at the
    // watch's next round; leaving the tray for a minimised window ends the tray's slow pace.
    void trayHostChangeIsFollowedAtOnce() {
        int left = 0;
        form->shell().onTrayLeft = [&left] { ++left; };
        trayHost = false;
        form->startRunning();
        QTRY_VERIFY(form->isVisible());
        QVERIFY(!form->shell().inTray());
        left = 0;
        trayHost = true;
        form->shell().trayHostChanged();
        QVERIFY(!form->isVisible());
        QVERIFY(form->shell().inTray());
        QCOMPARE(left, 0);
        trayHost = false;
        form->shell().trayHostChanged();
        QVERIFY(form->isVisible());
        QVERIFY(!form->shell().inTray());
        QCOMPARE(left, 1);
    }

    // Esc goes to the key handler before the focused control; other keys reach the control.
    void escapeBeforeControls() {
        int escapes = 0;
        form->onEscape = [&] { ++escapes; };
        form->startRunning();
        QTRY_VERIFY(form->shell().trayActive());
        Child<QAction>(*form, "N8").trigger();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        EscCounter counter;
        Child<QCheckBox>(*form, "CheckBox9").installEventFilter(&counter);
        Child<QCheckBox>(*form, "CheckBox9").setFocus();
        QTest::keyClick(&Child<QCheckBox>(*form, "CheckBox9"), Qt::Key_Escape);
        QCOMPARE(escapes, 1);
        QCOMPARE(counter.count, 0);
        QTest::keyClick(&Child<QCheckBox>(*form, "CheckBox9"), Qt::Key_Space);
        QVERIFY(Child<QCheckBox>(*form, "CheckBox9").isChecked());
        QCOMPARE(escapes, 1);
    }

    // In a time or date field being typed, Esc puts the field's committed value back and goes no
    // further; with nothing typed it keeps its meaning in the window.
    void escapeUndoesAnEntryInEveryTimeAndDateField_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");  // once Esc has undone the typing
        QTest::newRow("start time") << "MaskEdit1"
                                    << "07:00";
        QTest::newRow("end time") << "MaskEdit2"
                                  << "07:15";
        QTest::newRow("start date") << "DateEdit1"
                                    << "01.02.2000";
        QTest::newRow("end date") << "DateEdit2"
                                  << "29.02.2000";
    }
    void escapeUndoesAnEntryInEveryTimeAndDateField() {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "[Scheduler]\r\nRightsAmount=1\r\n"
            "Right1=Period,F,0700-0715,1:01.02.2000-29.02.2000,0,0,1:\r\n");
        f.close();
        int escapes = 0;
        form->onEscape = [&] { ++escapes; };
        form->FormCreate(QDate(2026, 12, 28));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QFETCH(QString, field);
        auto* widget = form->findChild<QWidget*>(field);
        QVERIFY(widget);
        auto* edit = qobject_cast<QLineEdit*>(widget->focusProxy() ? widget->focusProxy() : widget);
        QVERIFY(edit);
        edit->setFocus();
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, "9");
        QFETCH(QString, shown);
        QVERIFY(edit->displayText() != shown);
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->displayText(), shown);
        QCOMPARE(escapes, 0);
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(escapes, 1);
    }

    // Only Esc is the user's silence: other keys go to the controls, and silence nothing.
    void keysOtherThanEscAreLeftAlone_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("letter") << int(Qt::Key_A);
        QTest::newRow("ASCII 27 as a key code") << 27;
        QTest::newRow("F1") << int(Qt::Key_F1);
    }
    void keysOtherThanEscAreLeftAlone() {
        QFETCH(int, key);
        int escapes = 0;
        form->onEscape = [&] { ++escapes; };
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&Child<QCheckBox>(*form, "CheckBox9"), &press);
        QCOMPARE(escapes, 0);
    }

    void escapeClosesTheTvSettingsWindow() {
        UserOptions tvOptions;
        tvOptions.tvTitle = QStringLiteral("XYZ");
        TForm2 tv(tvOptions, [] {});
        tv.show();
        tv.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&tv));
        QTest::keyClick(tv.focusWidget() ? tv.focusWidget() : &tv, Qt::Key_Escape);
        QVERIFY(!tv.isVisible());
    }

    void escapeErrorIsReported() {
        form->onEscape = [] { throw AppError(QStringLiteral("boom")); };
        form->show();
        QTest::keyClick(&Child<QCheckBox>(*form, "CheckBox9"), Qt::Key_Escape);
        QCOMPARE(reports, QStringList{"boom."});
    }

    void shortcutBoxes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("startOfText");
        QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier)
                            << "Простите, пожалуйста, но помощь пока не реализована...";
        QTest::newRow("Ctrl+J") << int(Qt::Key_J) << int(Qt::ControlModifier) << "Зорелик v.1.03";
    }
    void shortcutBoxes() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, startOfText);
        showActive();
        const Box box = CaptureBox(
            [&] { QTest::keyClick(form.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers)); });
        QCOMPARE(box.caption, QStringLiteral("Сообщение..."));
        QVERIFY2(box.text.startsWith(startOfText), qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
    }

    void saveShortcutWritesTheFile() {
        options.tvPath = QStringLiteral("/opt/tv/tv");
        options.tvTitle = QStringLiteral("TV Window");
        TForm2 tv(options, [] {});
        form->setTvWindow(&tv);
        Child<QCheckBox>(*form, "CheckBox9").setChecked(true);
        form->startRunning();
        QTRY_VERIFY(form->shell().trayActive());
        Child<QAction>(*form, "N8").trigger();
        showActive();
        QTest::keyClick(form.get(), Qt::Key_F9, Qt::ShiftModifier);
        const ProfileFile saved = ProfileFile::load(ini);
        QCOMPARE(saved.read(u"Main", u"ScreenSaverOff", {}), QStringLiteral("1"));
        QCOMPARE(saved.read(u"TVConfig", u"TVTitle", {}), QStringLiteral("TV Window"));
        QCOMPARE(saved.read(u"Scheduler", u"RightsAmount", {}), QStringLiteral("0"));
    }

    void createLoadsAndStartsTheTick() {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Main]\r\nScreenSaverOff=1\r\n[Scheduler]\r\nRightsAmount=0\r\n");
        f.close();
        form->FormCreate(QDate(2026, 12, 22), ready());
        QVERIFY(Child<QCheckBox>(*form, "CheckBox9").isChecked());
        QVERIFY(schedulerReady);
        QVERIFY(tick.enabled());
        QVERIFY(!form->settings().AppRunning);
    }

    // The load meets an error: start-up reports it, and the tick runs all the same (or, with
    // no timer to be had, the report says so).
    void createReportsAndStillTicks_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("noTimerLeft");
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("ticking");
        QTest::newRow("rule 0 with a bad repetition count")
            << QByteArray(
                   "[Scheduler]\r\nRightsAmount=2\r\n"
                   "Right1=a,T,0800-0900,0:1111111,1:,1:x;5,1:\r\n"
                   "Right2=b,T,0800-0900,0:1111111,0,0,1:\r\n")
            << false << "'x' is not a valid integer value." << true;
        QTest::newRow("no timer left") << QByteArray("[Scheduler]\r\nRightsAmount=0\r\n") << true
                                       << "Нет доступных таймеров." << false;
    }
    void createReportsAndStillTicks() {
        QFETCH(QByteArray, file);
        QFETCH(bool, noTimerLeft);
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        tick.noTimerLeft = noTimerLeft;
        Guarded([&] { form->FormCreate(QDate(2026, 12, 22), ready()); });
        QFETCH(QString, report);
        QCOMPARE(reports, QStringList{report});
        QVERIFY(schedulerReady);
        QTEST(tick.enabled(), "ticking");
    }

    // A settings file that could not be read at start is not written at close; the close
    // reports that and still ends the program, since trying again cannot help.
    void closeWithUnreadableFileEnds() {
        QVERIFY(QDir().mkdir(ini));
        Guarded([&] { form->FormCreate(QDate(2026, 12, 22), ready()); });
        QCOMPARE(reports, QStringList{QStringLiteral("Невозможно прочитать ") + ini + u'.'});
        QSignalSpy closed(form.get(), &TForm1::mainWindowClosed);
        form->startRunning();
        QTRY_VERIFY(form->shell().trayActive());
        Child<QAction>(*form, "N7").trigger();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(reports.last(), QStringLiteral("Невозможно записать на ") + ini + u'.');
        QVERIFY(QFileInfo(ini).isDir());
    }

    // Every way of closing stops the tick, saves, and ends; the icon leaves the tray.
    void closeSavesAndEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Закрыть button") << "button";
        QTest::newRow("tray menu, window in the tray") << "tray menu";
        QTest::newRow("close box") << "close box";
    }
    void closeSavesAndEnds() {
        QFETCH(QString, how);
        QSignalSpy closed(form.get(), &TForm1::mainWindowClosed);
        tick.setEnabled(true);
        form->startRunning();
        QTRY_VERIFY(form->shell().trayActive());
        if (how == u"button") {
            Child<QAction>(*form, "N8").trigger();
            Child<QPushButton>(*form, "BitBtn4").click();
        } else if (how == u"tray menu") {
            Child<QAction>(*form, "N7").trigger();
        } else {
            Child<QAction>(*form, "N8").trigger();
            form->close();
        }
        QCOMPARE(closed.size(), 1);
        QVERIFY(!tick.enabled());
        QVERIFY(!form->shell().trayActive());
        QCOMPARE(ProfileFile::load(ini).read(u"Scheduler", u"RightsAmount", {}),
                 QStringLiteral("0"));
        QVERIFY(reports.isEmpty());
    }

    // A save that fails while closing is reported; the program keeps running with its tick,
    // and a later close, once the file can be written, ends it.
    void failedSaveKeepsRunning() {
        QSignalSpy closed(form.get(), &TForm1::mainWindowClosed);
        QVERIFY(QDir().mkdir(ini));  // a folder where the file should be: it cannot be written
        tick.setEnabled(true);
        form->startRunning();
        QTRY_VERIFY(form->shell().trayActive());
        Child<QAction>(*form, "N7").trigger();
        QCOMPARE(reports, QStringList{QStringLiteral("Невозможно записать на %1.").arg(ini)});
        QCOMPARE(closed.size(), 0);
        QVERIFY(tick.enabled());
        QVERIFY(form->shell().trayActive());
        QVERIFY(QDir().rmdir(ini));
        Child<QAction>(*form, "N7").trigger();
        QCOMPARE(closed.size(), 1);
        QVERIFY(QFile::exists(ini));
    }

    void sessionEndSkipsTheSave() {
        QSignalSpy closed(form.get(), &TForm1::mainWindowClosed);
        tick.setEnabled(true);
        form->startRunning();
        QTRY_VERIFY(form->shell().trayActive());
        form->endSession();
        QCOMPARE(closed.size(), 1);
        QVERIFY(!QFile::exists(ini));
        QVERIFY(reports.isEmpty());
    }

    // The main window's placement: written at exit if it was shown, as minimised when the
    // program sits in the tray.
    void placementAtExit_data() {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("backToTray");
        QTest::addColumn<QString>("showCmd");
        QTest::newRow("never shown") << false << false << "";
        QTest::newRow("shown") << true << false << "1";
        QTest::newRow("shown, back in the tray") << true << true << "2";
    }
    void placementAtExit() {
        QFETCH(bool, shown);
        QFETCH(bool, backToTray);
        form->startRunning();
        QTRY_VERIFY(form->shell().trayActive());
        if (shown) Child<QAction>(*form, "N8").trigger();
        if (backToTray) form->shell().minimizeApplication();
        form->savePlacementsAtExit();
        const QString placement = dir->filePath(QStringLiteral("config/zorelik.INI"));
        QTEST(ProfileFile::load(placement).read(u"TForm1", u"ShowCmd", {}), "showCmd");
    }

  private:
    void showActive() {
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    std::unique_ptr<QTemporaryDir> dir;
    QString exe, ini;
    RuleStore store;
    UserOptions options;
    bool schedulerReady = false;
    // The scheduler's part of the load's end.
    std::function<void()> ready() {
        return [this] { schedulerReady = true; };
    }
    test::FakeTimer tick;
    LinuxSettingsLocation location;
    std::unique_ptr<Settings> settings;
    WindowRequests requests;  // offscreen: no window system to ask
    std::unique_ptr<TForm1> form;
    bool trayHost = true;
    QStringList reports;
};

QTEST_MAIN(MainWindowTest)
#include "tst_TForm1.moc"
