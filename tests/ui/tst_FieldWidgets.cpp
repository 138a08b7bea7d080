// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's special fields on their own: what typing does to them and the text they give.
#include "EditorTyping.h"
#include "ui/ErrorReport.h"
#include "ui/widgets/DateEdit.h"
#include "ui/widgets/SpinField.h"
#include "ui/widgets/TextField.h"
#include "ui/widgets/TimeField.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include "ui/QtTranslations.h"

using namespace zorelik;

namespace {

// A window with the field under test and a neighbour to move the focus to.
struct Window {
    // The layout gives the field this window as parent, so the window deletes it. That is why
    // tests make such fields with new and never delete them.
    QWidget top;
    QLineEdit* other;
    explicit Window(QWidget* field) {
        auto* box = new QVBoxLayout(&top);
        box->addWidget(field);
        other = new QLineEdit(&top);
        box->addWidget(other);
        top.show();
        top.activateWindow();
        // Keyboard focus needs an active window, so the wait comes before setFocus. A failure here
        // returns from this constructor only, not from the test.
        QVERIFY(QTest::qWaitForWindowActive(&top));
        field->setFocus(Qt::OtherFocusReason);
    }
};

// Types positions into an emptied field the way a user does: a digit for a digit, the Right key
// over a position left empty.
void TypePositions(MaskedField* f, const QString& positions) {
    // Deleting the selection empties every position, and the cursor then goes back to the front.
    // The separators need no key of their own: " 930" is sent as Right, 9, 3, 0 and shows as
    // "#9:30".
    f->selectAll();
    QTest::keyClick(f, Qt::Key_Delete);
    f->setCursorPosition(0);
    for (QChar c : positions) {
        if (c == u' ')
            QTest::keyClick(f, Qt::Key_Right);
        else
            QTest::keyClicks(f, QString(c));
    }
}

}  // namespace

// Tests the masked time and date fields, the spin field and the text field by sending them keys.
// The masked fields keep two texts: fieldText follows each keystroke, while storedText changes
// only when an entry is taken by Enter, by leaving or by a pause in typing. Most checks compare
// the two and count the signals and reports in between.
class EditorFieldsTest : public QObject {
    Q_OBJECT
    QStringList reports;

  private slots:
    // Runs before each test and each data row, so report counts start from zero every time.
    void init() {
        reports.clear();
        SetErrorReportSink([this](const QString& m) { reports << m; });
    }
    void cleanup() { SetErrorReportSink({}); }

    // The rule holds 12:00; the positions change as typing changes them. Enter takes the entry:
    // only a time of day whose three required positions are filled reaches the rule.
    void timeTextFromPositions_data() {
        QTest::addColumn<QString>("positions");  // one character per position, blank for empty
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full") << "0930"
                              << "0930"
                              << "0930"
                              << "09:30";
        // Stored with its leading zero: "930" would be read as 93:0 and never ring.
        QTest::newRow("first empty") << " 930"
                                     << "0930"
                                     << "0930"
                                     << "#9:30";
        // An empty position other than the first makes the entry incomplete; the blank stays in
        // the text and the held time survives.
        QTest::newRow("inner empty") << "09 0"
                                     << "09 0"
                                     << "1200"
                                     << "09:#0";
        QTest::newRow("last empty") << "093 "
                                    << "093 "
                                    << "1200"
                                    << "09:3#";
        // Four empty positions give an empty text, not four blanks, and that is not accepted as a
        // time.
        QTest::newRow("empty") << "    "
                               << ""
                               << "1200"
                               << "##:##";
        QTest::newRow("one digit") << "0   "
                                   << "0   "
                                   << "1200"
                                   << "0#:##";
        // The first value past the hours' range; 2360 below does the same for the minutes, and
        // 2359 is the last time accepted.
        QTest::newRow("hours out of range") << "2400"
                                            << "2400"
                                            << "1200"
                                            << "24:00";
        QTest::newRow("minutes out of range") << "2360"
                                              << "2360"
                                              << "1200"
                                              << "23:60";
        QTest::newRow("both out of range") << "9999"
                                           << "9999"
                                           << "1200"
                                           << "99:99";
        QTest::newRow("last minute") << "2359"
                                     << "2359"
                                     << "2359"
                                     << "23:59";
    }
    void timeTextFromPositions() {
        auto* f = new TimeField;
        Window w(f);
        // No row types 1200, so finding it stored after Enter means the entry was refused. The
        // last checks rest on that.
        f->setFieldText(QStringLiteral("1200"));
        QFETCH(QString, positions);
        TypePositions(f, positions);
        QFETCH(QString, text);
        QCOMPARE(f->fieldText(), text);
        QCOMPARE(f->storedText(), QStringLiteral("1200"));  // nothing before the entry is taken
        QTest::keyClick(f, Qt::Key_Return);
        QFETCH(QString, stored);
        QCOMPARE(f->storedText(), stored);
        QFETCH(QString, shown);
        QCOMPARE(f->displayText(), shown);
        // A refused entry says so at once, as leaving the field does.
        QTRY_COMPARE(reports.size(), stored == u"1200" ? 1 : 0);
        QCOMPARE(f->refusalPending(), stored == u"1200");
    }

    void timeLaidOutFromTheRight_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("four") << "0730"
                              << "07:30";
        QTest::newRow("three") << "930"
                               << "#9:30";
        // Here the blank is a character of its own and takes a position, unlike the missing first
        // digit of "930".
        QTest::newRow("blank inside") << "09 0"
                                      << "09:#0";
        QTest::newRow("two") << "30"
                             << "##:30";
        QTest::newRow("empty") << ""
                               << "##:##";
    }
    void timeLaidOutFromTheRight() {
        TimeField f;
        QFETCH(QString, text);
        f.setFieldText(text);
        QFETCH(QString, shown);
        QCOMPARE(f.displayText(), shown);
        // A time from a file that the field can show whole is stored in its written form; any
        // other text stays as it came until the user completes the field.
        QCOMPARE(f.storedText(), text == u"930" ? QStringLiteral("0930") : text);
    }

    void typingTimeStoresOnlyACommittedTime() {
        TimeField f;
        QStringList shown, stored;
        // Both texts are read at the moment of the signal, which shows that even the finished
        // "09:30" is not yet stored when changed is raised.
        connect(&f, &MaskedField::changed, [&] {
            shown << f.displayText();
            stored << f.storedText();
        });
        QSignalSpy committed(&f, &MaskedField::committed);
        f.setCursorPosition(0);
        QTest::keyClicks(&f, "0930");
        QCOMPARE(shown, (QStringList{"0#:##", "09:##", "09:3#", "09:30"}));
        QCOMPARE(stored, (QStringList{"", "", "", ""}));
        QCOMPARE(committed.count(), 0);
        QTest::keyClick(&f, Qt::Key_Enter);
        QCOMPARE(f.storedText(), QStringLiteral("0930"));
        QCOMPARE(committed.count(), 1);

        // Emptying the tens of hours gives "#9:30", which Enter completes to 0930 again. That
        // equals the stored time, so committed is not raised a second time.
        f.setCursorPosition(0);
        QTest::keyClick(&f, Qt::Key_Delete);
        QCOMPARE(f.displayText(), QStringLiteral("#9:30"));
        QTest::keyClick(&f, Qt::Key_Return);
        QCOMPARE(f.storedText(), QStringLiteral("0930"));
        QCOMPARE(committed.count(), 1);  // the same time: nothing new for the rule
    }

    // Typed over a whole time, every keystroke but the last leaves another whole time; the rule
    // gets none of them, only the one the user meant, when the field is left.
    void overwritingATimeCommitsOnlyTheLastOnLeaving_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");  // from the first position
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");  // once the field is left
        // The keys 0, 8, 5, 5 pass through 09:30, 08:30, 08:50 and 08:55. All four are valid
        // times, so validity alone cannot decide when to store.
        QTest::newRow("09:30 to 08:55, not through 08:30") << "0930"
                                                           << "0855"
                                                           << "08:55"
                                                           << "0855";
        QTest::newRow("10:00 to 08:53, not through 00:00") << "1000"
                                                           << "0853"
                                                           << "08:53"
                                                           << "0853";
        // One digit replaces only the tens of hours: 2 over 09:23 leaves the 9 and makes hour 29.
        QTest::newRow("2 over 09:23 is 29:23, refused") << "0923"
                                                        << "2"
                                                        << "29:23"
                                                        << "0923";
        QTest::newRow("9 over 08:55 is 98:55, refused") << "0855"
                                                        << "9"
                                                        << "98:55"
                                                        << "0855";
        QTest::newRow("7 over 07:15 is 77:15, refused") << "0715"
                                                        << "7"
                                                        << "77:15"
                                                        << "0715";
    }
    void overwritingATimeCommitsOnlyTheLastOnLeaving() {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        auto* f = new TimeField;
        Window w(f);
        f->setFieldText(before);
        QSignalSpy committed(f, &MaskedField::committed);
        f->setCursorPosition(0);
        QTest::keyClicks(f, typed);
        QTEST(f->displayText(), "shown");
        QCOMPARE(f->storedText(), before);
        QCOMPARE(committed.count(), 0);
        // Tab is what takes the entry here; up to this point the stored time and the signal count
        // must be untouched.
        QTest::keyClick(f, Qt::Key_Tab);
        // A refused row is one whose expected stored time equals the one it began with.
        const bool refused = stored == before;
        if (refused) {
            QTRY_COMPARE(reports, QStringList{"Введено неверное значение.  Нажмите Esc для "
                                              "отмены изменений."});
            QVERIFY(f->hasFocus());
            QCOMPARE(f->cursorPosition(), 0);  // on the tens of hours, which are out of range
            // Esc, as the message says: the committed time is back, and leaving is allowed.
            QVERIFY(f->takeEscape());
            QCOMPARE(f->fieldText(), before);
            QTest::keyClick(f, Qt::Key_Tab);
        }
        QVERIFY(w.other->hasFocus());
        QCOMPARE(f->storedText(), stored);
        QCOMPARE(committed.count(), refused ? 0 : 1);
        // A short turn of the event loop lets a late report arrive, so a second one would be
        // counted.
        QTest::qWait(1);
        QCOMPARE(reports.size(), refused ? 1 : 0);
    }

    // A pause in typing takes a whole time, and only a whole one; it never says anything.
    void aPauseInTypingCommitsAWholeTime() {
        auto* f = new TimeField;
        Window w(f);
        f->setFieldText(QStringLiteral("0930"));
        QSignalSpy committed(f, &MaskedField::committed);
        f->setCursorPosition(0);
        // 08 over 09:30 makes 08:30, a whole time. No further key follows, so only the pause can
        // store it, and the field keeps the focus.
        QTest::keyClicks(f, "08");
        QCOMPARE(f->storedText(), QStringLiteral("0930"));
        QTRY_COMPARE_WITH_TIMEOUT(f->storedText(), QStringLiteral("0830"), 5000);
        QCOMPARE(committed.count(), 1);
        QVERIFY(f->hasFocus());
        f->setCursorPosition(0);
        QTest::keyClicks(f, "3");
        // That nothing happens can only be shown by waiting beyond the pause, hence PauseMs and a
        // margin.
        QTest::qWait(MaskedField::PauseMs + 300);
        QCOMPARE(f->storedText(), QStringLiteral("0830"));  // 38:30 waits for the leaving
        QVERIFY(reports.isEmpty());
        QVERIFY(f->isUserModified());
    }

    void timeRefusesAllButDigits() {
        TimeField f;
        QSignalSpy refused(&f, &MaskedField::refused);
        QSignalSpy changed(&f, &MaskedField::changed);
        f.setCursorPosition(0);
        QTest::keyClicks(&f, "a:-");
        // Each of the three keys is refused separately, and none counts as a change.
        QCOMPARE(refused.count(), 3);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.displayText(), QStringLiteral("##:##"));
    }

    void timeBackspaceAndOverwrite() {
        TimeField f;
        f.setFieldText(QStringLiteral("0930"));
        // Position 5 is behind the last digit. Backspace empties that digit's position in place;
        // the others do not move up, and fieldText marks the gap with a blank.
        f.setCursorPosition(5);
        QTest::keyClick(&f, Qt::Key_Backspace);
        QCOMPARE(f.displayText(), QStringLiteral("09:3#"));
        QCOMPARE(f.fieldText(), QStringLiteral("093 "));
        f.setCursorPosition(0);
        QTest::keyClicks(&f, "1");
        QCOMPARE(f.displayText(), QStringLiteral("19:3#"));
        // Typing over a selection empties all of it first, so only the new digit is left. Without
        // a selection, as just above, a digit replaces one position.
        f.selectAll();
        QTest::keyClicks(&f, "2");
        QCOMPARE(f.displayText(), QStringLiteral("2#:##"));
    }

    void programSetTimeRaisesOnlyARealChange() {
        TimeField f;
        QSignalSpy changed(&f, &MaskedField::changed);
        f.setFieldText(QStringLiteral("0930"));
        f.setFieldText(QStringLiteral("0930"));
        // The first call changes an empty field and is the one signal; setting the same time again
        // raises none.
        QCOMPARE(changed.count(), 1);
    }

    void leavingAnIncompleteTimeIsRefused() {
        auto* f = new TimeField;
        Window w(f);
        QSignalSpy refused(f, &MaskedField::refused);
        f->setCursorPosition(0);
        QTest::keyClicks(f, "09");
        QTest::keyClick(f, Qt::Key_Tab);
        // The refusal is awaited because it may come through the event loop after Tab, together
        // with the return of the focus.
        QTRY_COMPARE(refused.count(), 1);
        QVERIFY(f->hasFocus());
        QCOMPARE(f->cursorPosition(), 3);  // the first empty position, the tens of minutes
        QTRY_COMPARE(reports,
                     QStringList{"Введено неверное значение.  Нажмите Esc для отмены изменений."});

        // The cursor already stands on the first gap, so typing simply goes on: 09 and 30 make
        // 0930, and the second Tab succeeds.
        QTest::keyClicks(f, "30");
        QTest::keyClick(f, Qt::Key_Tab);
        QVERIFY(w.other->hasFocus());
        QCOMPARE(f->fieldText(), QStringLiteral("0930"));
        QTest::qWait(1);
        QCOMPARE(reports.size(), 1);
    }

    void escapeAfterTheRefusalPutsBackTheStoredTime() {
        auto* f = new TimeField;
        Window w(f);
        f->setFieldText(QStringLiteral("0715"));
        QVERIFY(!f->takeEscape());  // no refusal yet: Esc keeps its meaning in the window
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Delete);
        QTest::keyClicks(f, "1");
        QCOMPARE(f->displayText(), QStringLiteral("1#:##"));
        QCOMPARE(f->storedText(), QStringLiteral("0715"));
        QTest::keyClick(f, Qt::Key_Tab);
        QTRY_VERIFY(f->refusalPending());
        // The spy is made only after the typing, so it counts the single change that Esc itself
        // makes.
        QSignalSpy changed(f, &MaskedField::changed);
        QVERIFY(f->takeEscape());
        QCOMPARE(f->displayText(), QStringLiteral("07:15"));
        QCOMPARE(f->storedText(), QStringLiteral("0715"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!f->refusalPending());
        QVERIFY(!f->takeEscape());
        QTest::keyClick(f, Qt::Key_Tab);
        QVERIFY(w.other->hasFocus());  // nothing left to refuse
    }

    // The rule holds 01.02.2000; only a date that can be evaluated, or none, reaches it when
    // the entry is taken (Enter); any other is refused.
    void dateStoresOnlyAValidOrEmptyDate_data() {
        QTest::addColumn<QString>("positions");
        QTest::addColumn<QString>("stored");
        QTest::newRow("valid") << "25122026"
                               << "25.12.2026";
        // An empty date is a valid entry: it is stored as its two dots with blanks for the digits,
        // and committed like any other.
        QTest::newRow("wholly empty") << "        "
                                      << "  .  .    ";
        QTest::newRow("one digit") << "2       "
                                   << "01.02.2000";
        QTest::newRow("year not finished") << "2512202 "
                                           << "01.02.2000";
        QTest::newRow("no such day") << "31022026"
                                     << "01.02.2000";
        // QDate has no year 0, so this entry is complete but names no date.
        QTest::newRow("year zero") << "01010000"
                                   << "01.02.2000";
        // 2027 is not a leap year and 2028 is; the same day and month are refused in one and
        // stored in the other.
        QTest::newRow("29.02 of a common year") << "29022027"
                                                << "01.02.2000";
        QTest::newRow("29.02 of a leap year") << "29022028"
                                              << "29.02.2028";
        QTest::newRow("month 13") << "01132026"
                                  << "01.02.2000";
    }
    void dateStoresOnlyAValidOrEmptyDate() {
        auto* d = new DateEdit;
        Window w(d);
        d->setFieldText(QStringLiteral("01.02.2000"));
        QSignalSpy committed(d, &DateEdit::committed);
        QFETCH(QString, positions);
        // The keys go to the inner edit, which is the masked field; the stored text is read from
        // the DateEdit around it.
        TypePositions(d->edit(), positions);
        QCOMPARE(d->storedText(), QStringLiteral("01.02.2000"));
        QTest::keyClick(d->edit(), Qt::Key_Return);
        QFETCH(QString, stored);
        QCOMPARE(d->storedText(), stored);
        // No row types 01.02.2000, so finding it still stored means the entry was refused.
        const bool refused = stored == u"01.02.2000";
        QCOMPARE(committed.count(), refused ? 0 : 1);
        QTRY_COMPARE(reports.size(), refused ? 1 : 0);
        if (refused) {
            QVERIFY(d->edit()->takeEscape());
            QCOMPARE(d->fieldText(), QStringLiteral("01.02.2000"));
        }
    }

    void leavingIsAllowedWhenOnlyTheFirstIsEmptyOrNothingChanged_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("only the first empty") << "#930"
                                              << "0930";
        // An empty time is not a valid entry, yet a field in which nothing was typed must not trap
        // the focus.
        QTest::newRow("untouched empty field") << ""
                                               << "";
    }
    void leavingIsAllowedWhenOnlyTheFirstIsEmptyOrNothingChanged() {
        QFETCH(QString, typed);
        auto* f = new TimeField;
        Window w(f);
        f->setCursorPosition(0);
        // The field is not emptied with Delete first, so the row without keys really leaves it
        // untouched. Here # stands for the skipped position.
        for (QChar c : typed) {
            if (c == u'#')
                QTest::keyClick(f, Qt::Key_Right);
            else
                QTest::keyClicks(f, QString(c));
        }
        QTest::keyClick(f, Qt::Key_Tab);
        QVERIFY(w.other->hasFocus());
        QFETCH(QString, text);
        QCOMPARE(f->fieldText(), text);
        QTest::qWait(1);
        QVERIFY(reports.isEmpty());
    }

    void dateFieldTextHasBlanks() {
        DateEdit d;
        QCOMPARE(d.fieldText(), QStringLiteral("  .  .    "));
        d.setDate(QDate(2000, 2, 1));
        QCOMPARE(d.fieldText(), QStringLiteral("01.02.2000"));
        // Offset 3, length 2 covers the month in "01.02.2000". Deleting it leaves two blanks
        // between the dots, and the year does not slide to the left.
        d.edit()->setSelection(3, 2);
        QTest::keyClick(d.edit(), Qt::Key_Delete);
        QCOMPARE(d.fieldText(), QStringLiteral("01.  .2000"));
        d.edit()->setCursorPosition(3);
        QTest::keyClicks(d.edit(), "12");
        QCOMPARE(d.fieldText(), QStringLiteral("01.12.2000"));
    }

    // Left half typed, a date is refused as a time is: the focus stays, the cursor goes to the
    // first empty position, and Esc puts the committed date back.
    void leavingAnUnfinishedDateIsRefused() {
        auto* d = new DateEdit;
        Window w(d);
        d->setFieldText(QStringLiteral("25.12.2026"));
        d->edit()->selectAll();
        QTest::keyClick(d->edit(), Qt::Key_Delete);
        QTest::keyClicks(d->edit(), "3");
        QTest::keyClick(d->edit(), Qt::Key_Tab);
        QTRY_COMPARE(reports,
                     QStringList{"Введено неверное значение.  Нажмите Esc для отмены изменений."});
        QVERIFY(d->edit()->hasFocus());
        // The 3 filled the tens of the day, so the first gap is index 1, the units of the day.
        QCOMPARE(d->edit()->cursorPosition(), 1);
        QCOMPARE(d->storedText(), QStringLiteral("25.12.2026"));
        QVERIFY(d->edit()->takeEscape());
        QCOMPARE(d->fieldText(), QStringLiteral("25.12.2026"));
        QTest::keyClick(d->edit(), Qt::Key_Tab);
        QVERIFY(w.other->hasFocus());
        // Wholly emptied, the field is the null date, which is taken.
        d->edit()->setFocus();
        d->edit()->selectAll();
        QTest::keyClick(d->edit(), Qt::Key_Delete);
        QTest::keyClick(d->edit(), Qt::Key_Tab);
        QVERIFY(w.other->hasFocus());
        QCOMPARE(d->storedText(), QStringLiteral("  .  .    "));
        // Still the one report from the unfinished date: emptying the field and leaving it was
        // accepted without another.
        QCOMPARE(reports.size(), 1);
    }

    void calendarStartsMondayMarksWeekendAndDefaultsToToday() {
        auto* d = new DateEdit;
        Window w(d);
        QSignalSpy changed(d, &DateEdit::committed);
        // The field is empty at this point, which is why the calendar is expected to open on
        // today's date.
        QTest::mouseClick(d->button(), Qt::LeftButton);
        QCalendarWidget* cal = d->calendar();
        QVERIFY(cal && cal->isVisible());
        QCOMPARE(cal->firstDayOfWeek(), Qt::Monday);
        QCOMPARE(cal->weekdayTextFormat(Qt::Saturday).foreground().color(), QColor(Qt::red));
        QCOMPARE(cal->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(Qt::red));
        // Friday must keep the default colour, which shows that the red belongs to the weekend and
        // not to every day.
        QCOMPARE(cal->weekdayTextFormat(Qt::Friday).foreground().color(),
                 QTextCharFormat().foreground().color());
        QCOMPARE(cal->selectedDate(), QDate::currentDate());
        // Russian month and day names, whatever the session's language.
        QCOMPARE(cal->locale().language(), QLocale::Russian);
        // The button is found by the object name that Qt gives it inside its calendar. Its text is
        // the standalone month name, because Russian uses another form of the month beside a day
        // number.
        auto* month = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(),
                 QLocale(QLocale::Russian).standaloneMonthName(QDate::currentDate().month()));

        // Raising the signal stands for a click on a day. It must fill the field, commit once and
        // close the calendar; the next opening then starts from that date.
        emit cal->clicked(QDate(2026, 3, 8));
        QCOMPARE(d->fieldText(), QStringLiteral("08.03.2026"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!cal->isVisible());
        d->openCalendar();
        QCOMPARE(cal->selectedDate(), QDate(2026, 3, 8));
    }

    // Qt's own texts (the file dialog, the standard buttons) in Russian, from the system's
    // Qt translations.
    void qtTextsInRussian() {
        QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("Перейти к:"));
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // The ampersand only marks the button's shortcut letter and is removed before comparing.
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'),
                 QStringLiteral("Отмена"));
    }

    void spinValueAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("afterLeaving");
        QTest::newRow("in range") << "250" << 250 << "250";
        // While typing, value() gives the number as typed, even outside 1 to 1000; the text is
        // brought to the nearest limit only on leaving.
        QTest::newRow("above") << "5000" << 5000 << "1000";
        QTest::newRow("below") << "0" << 0 << "1";
        QTest::newRow("negative") << "-7" << -7 << "1";
        // Without any digit there is no number to give, and the value is 1, which is also the
        // minimum here.
        QTest::newRow("sign only") << "-" << 1 << "1";
        QTest::newRow("empty") << "" << 1 << "1";
        // A number within the range keeps the text as typed, plus sign included.
        QTest::newRow("plus sign") << "+12" << 12 << "+12";
    }
    void spinValueAsTyped() {
        auto* s = new SpinField;
        s->setRange(1, 1000);
        Window w(s);
        s->setFocus();
        QSignalSpy changed(s, &SpinField::changed);
        // The old text is selected and deleted first, so the typed characters alone decide the
        // value.
        QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(s, Qt::Key_Backspace);
        QFETCH(QString, typed);
        QTest::keyClicks(s, typed);
        QFETCH(int, value);
        QCOMPARE(s->value(), value);
        QTest::keyClick(s, Qt::Key_Tab);
        QVERIFY(w.other->hasFocus());
        QFETCH(QString, afterLeaving);
        QCOMPARE(s->text(), afterLeaving);
        QVERIFY(s->value() >= 1 && s->value() <= 1000);
        // How many signals come is left open, since clearing the field and each character may
        // raise one.
        QVERIFY(changed.count() > 0);
    }

    void spinRefusesOtherCharacters() {
        SpinField s;
        s.setRange(0, 59);
        QSignalSpy refused(&s, &SpinField::refused);
        QTest::keyClick(&s, Qt::Key_A, Qt::ControlModifier);
        // The 4 is taken, while x and the point are refused one by one. The point is refused
        // because fractions have not been allowed on this field.
        QTest::keyClicks(&s, "4x.");
        QCOMPARE(s.text(), QStringLiteral("4"));
        QCOMPARE(refused.count(), 2);
    }

    void channelTakesADecimalSeparatorAndRoundsToEven_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        // A tie goes to the even neighbour: 2.5 gives 2, where rounding halves up would give 3.
        // With 3.5 both ways agree on 4.
        QTest::newRow("tie down to even") << "2.5" << 2;
        QTest::newRow("tie up to even") << "3.5" << 4;
        QTest::newRow("nearest") << "7.6" << 8;
    }
    void channelTakesADecimalSeparatorAndRoundsToEven() {
        SpinField s;
        s.setRange(0, 59);
        s.setAllowFraction(true);
        QTest::keyClick(&s, Qt::Key_A, Qt::ControlModifier);
        QFETCH(QString, typed);
        QTest::keyClicks(&s, typed);
        QFETCH(int, value);
        QCOMPARE(s.value(), value);
    }

    void spinProgramSetClampsAndRaisesOnlyARealChange() {
        SpinField s;
        s.setRange(1, 1000);
        QSignalSpy changed(&s, &SpinField::changed);
        s.setValue(5000);
        QCOMPARE(s.value(), 1000);
        s.setValue(1000);
        // Setting 5000 was cut to 1000 and raised the one signal; setting 1000 after that changed
        // nothing. The count is read before the steps below, which may add to it.
        QCOMPARE(changed.count(), 1);
        // A step up at the maximum has no effect, so the three steps down start from 1000 and end
        // at 997.
        s.stepBy(1);
        QCOMPARE(s.value(), 1000);
        s.stepBy(-3);
        QCOMPARE(s.value(), 997);
    }

    void textFieldRefusesWhatTheFileCannotHold_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("refusals");
        QTest::newRow("cyrillic and punctuation") << "Вечер - 2: кино; №1"
                                                  << "Вечер - 2: кино; №1" << 0;
        QTest::newRow("comma") << "a,b"
                               << "ab" << 1;
        // The euro sign exists in windows-1251, the settings file's encoding, but the Japanese
        // character does not, so only the latter is refused.
        QTest::newRow("outside the code page") << "a€b日"
                                               << "a€b" << 1;
        // The emoji is two UTF-16 units but arrives as one key press, so it counts as one refusal
        // and neither half may remain.
        QTest::newRow("emoji") << "x\U0001F600"
                               << "x" << 1;
    }
    void textFieldRefusesWhatTheFileCannotHold() {
        TextField t;
        // The comma belongs to the code page and is refused only because of this setting; the
        // other refusals need no setting.
        t.setRefusedCharacters(QStringLiteral(","));
        QSignalSpy refused(&t, &TextField::refused);
        QFETCH(QString, typed);
        test::TypeText(&t, typed);
        QFETCH(QString, text);
        QCOMPARE(t.text(), text);
        QFETCH(int, refusals);
        QCOMPARE(refused.count(), refusals);
    }

    void pastingAComma() {
        TextField t;
        t.setRefusedCharacters(QStringLiteral(","));
        QSignalSpy refused(&t, &TextField::refused);
        QApplication::clipboard()->setText(QStringLiteral("C:\\a,b.wav"));
        // A paste is taken whole or not at all: one comma rejects the entire path with a single
        // signal, whereas typing "a,b" loses only the comma.
        t.paste();
        QCOMPARE(t.text(), QString());
        QCOMPARE(refused.count(), 1);
        QApplication::clipboard()->setText(QStringLiteral("C:\\a.wav"));
        t.paste();
        QCOMPARE(t.text(), QStringLiteral("C:\\a.wav"));
    }
};

QTEST_MAIN(EditorFieldsTest)
#include "tst_FieldWidgets.moc"
