// SPDX-License-Identifier: GPL-3.0-or-later
// The rule editor on the real form with the real settings file: every change stores the rule
// and writes the file, showing a rule fills the fields, and the list's buttons.
#include "EditorHarness.h"
#include "EditorTyping.h"

#include "rules/RuleFields.h"
#include "rules/RuleText.h"
#include "support/FakeSignal.h"
#include "ui/widgets/DateEdit.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/SpinField.h"
#include "ui/widgets/TimeField.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace zorelik;
using zorelik::test::EditorHarness;
using zorelik::test::IniWithRules;
using zorelik::test::TypeText;

namespace {

// A rule is one line of comma-separated fields: name, T or F for enabled, start-end time, period,
// signal, repetition, action. Period 0 carries seven day digits and period 1 two dates. Signal and
// repetition are a bare 0 when off, otherwise 1:file and 1:times;minutes. Action 0 carries a
// channel and 1 a command line, which comes last and may itself contain commas.
const QString kMorning = QStringLiteral(
    "Утренний сигнал,T,0700-0715,0:1111111,1:C:\\SOUNDS\\RING.WAV,1:3;5,1:C:\\PROGRAMS\\NEWS.EXE "
    "/MIN");
// Takes the opposite choice to kMorning everywhere: a date range, no signal, no repetition, and a
// channel as its action. Switching between the two therefore moves every option of the form. Its
// name and the comma after it fill positions 0 to 7, which puts the enabled letter at index 8.
const QString kNews = QStringLiteral("Новости,T,2100-2130,1:01.02.2000-29.02.2000,0,0,0:7");

// Finds a control by type and object name. A missing one ends the whole run through qFatal,
// because QVERIFY cannot be used in a function that returns a value. The controls must already
// have been made, which is not so for an editor that was loaded but not yet shown.
template <class T>
T* Field(EditorHarness& h, const char* name) {
    T* w = h.editor.findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
}

// Replaces a line edit's text the way a user does: select all, then type.
void Retype(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    TypeText(e, text);
}

// The spin field is not a line edit here, so its text is selected with Ctrl+A instead of
// selectAll(). The values typed are plain digits, which QTest::keyClicks can send; the overload
// above uses TypeText because its texts may be Cyrillic.
void Retype(SpinField* s, const QString& text) {
    QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(s, Qt::Key_Backspace);
    QTest::keyClicks(s, text);
}

// Uses the same dd.MM.yyyy form as the dates in a rule, so the result can be put straight into an
// expected rule text. The date fields start out holding this date.
QString Today() {
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// One user action on a form showing kMorning, with the complete rule text it must produce.
// Comparing the whole text also proves that the action disturbed no other field.
struct EditCase {
    const char* name;
    std::function<void(EditorHarness&)> edit;
    QString expected;
};

// The list is built at the first call and then kept, so references into it stay valid and an index
// means the same case in the data function and in the test.
const QList<EditCase>& EditCases() {
    static const QList<EditCase> cases = {
        {"name", [](EditorHarness& h) { Retype(Field<QLineEdit>(h, "EventName"), "Обед"); },
         QStringLiteral("Обед,T,0700-0715,0:1111111,1:C:\\SOUNDS\\RING.WAV,1:3;5,"
                        "1:C:\\PROGRAMS\\NEWS.EXE /MIN")},
        {"time from",
         [](EditorHarness& h) {
             // Typing overwrites from the cursor, so 07:00 becomes 08:00, and Return commits it.
             // The end stays 07:15: a start later than the end is stored as it is, not corrected.
             auto* t = Field<TimeField>(h, "MaskEdit1");
             t->setCursorPosition(0);
             QTest::keyClicks(t, "08");
             QTest::keyClick(t, Qt::Key_Return);
         },
         QStringLiteral("Утренний сигнал,T,0800-0715,0:1111111,1:C:\\SOUNDS\\RING.WAV,1:3;5,"
                        "1:C:\\PROGRAMS\\NEWS.EXE /MIN")},
        // An incomplete time stays out of the rule: it keeps its last complete one.
        {"time to, digit cleared",
         [](EditorHarness& h) {
             // Position 3 is the first minute digit, after the colon, so 07:15 loses its 1 and is
             // incomplete.
             auto* t = Field<TimeField>(h, "MaskEdit2");
             t->setCursorPosition(3);
             QTest::keyClick(t, Qt::Key_Delete);
         },
         kMorning},
        {"day box", [](EditorHarness& h) { Field<QCheckBox>(h, "CheckBox3")->click(); },
         QStringLiteral("Утренний сигнал,T,0700-0715,0:1101111,1:C:\\SOUNDS\\RING.WAV,1:3;5,"
                        "1:C:\\PROGRAMS\\NEWS.EXE /MIN")},
        {"signal off", [](EditorHarness& h) { Field<QCheckBox>(h, "CheckBox8")->click(); },
         QStringLiteral("Утренний сигнал,T,0700-0715,0:1111111,0,1:3;5,"
                        "1:C:\\PROGRAMS\\NEWS.EXE /MIN")},
        {"wave file",
         [](EditorHarness& h) { Retype(Field<QLineEdit>(h, "WaveFile"), "/home/я/ring.wav"); },
         QStringLiteral("Утренний сигнал,T,0700-0715,0:1111111,1:/home/я/ring.wav,1:3;5,"
                        "1:C:\\PROGRAMS\\NEWS.EXE /MIN")},
        {"repetition off", [](EditorHarness& h) { Field<QCheckBox>(h, "RepeatSignal")->click(); },
         QStringLiteral("Утренний сигнал,T,0700-0715,0:1111111,1:C:\\SOUNDS\\RING.WAV,0,"
                        "1:C:\\PROGRAMS\\NEWS.EXE /MIN")},
        {"times", [](EditorHarness& h) { Retype(Field<SpinField>(h, "TimesAmount"), "12"); },
         QStringLiteral("Утренний сигнал,T,0700-0715,0:1111111,1:C:\\SOUNDS\\RING.WAV,1:12;5,"
                        "1:C:\\PROGRAMS\\NEWS.EXE /MIN")},
        {"minutes", [](EditorHarness& h) { Retype(Field<SpinField>(h, "MinutesBetween"), "45"); },
         QStringLiteral("Утренний сигнал,T,0700-0715,0:1111111,1:C:\\SOUNDS\\RING.WAV,1:3;45,"
                        "1:C:\\PROGRAMS\\NEWS.EXE /MIN")},
        {"tv channel",
         [](EditorHarness& h) {
             // The action is chosen before the number is typed, because the rule text holds only
             // the action that is chosen. Switching drops the command line from the rule
             // altogether.
             Field<QRadioButton>(h, "RadioGroup2Item0")->click();
             Retype(Field<SpinField>(h, "SpinEdit1"), "42");
         },
         QStringLiteral("Утренний сигнал,T,0700-0715,0:1111111,1:C:\\SOUNDS\\RING.WAV,1:3;5,0:42")},
        {"command line",
         [](EditorHarness& h) {
             // The text contains each separator of the rule format: comma, semicolon, colon and
             // dash. As the command is the last field, they all stay part of it and need no
             // escaping.
             Retype(Field<QLineEdit>(h, "Edit1"), "mpv --volume=50 a,b;c:d - e");
         },
         QStringLiteral("Утренний сигнал,T,0700-0715,0:1111111,1:C:\\SOUNDS\\RING.WAV,1:3;5,"
                        "1:mpv --volume=50 a,b;c:d - e")},
        {"date range",
         [](EditorHarness& h) { Field<QRadioButton>(h, "RadioGroup1Item1")->click(); },
         QStringLiteral("Утренний сигнал,T,0700-0715,1:%1-%1,1:C:\\SOUNDS\\RING.WAV,1:3;5,"
                        "1:C:\\PROGRAMS\\NEWS.EXE /MIN")
             .arg(Today())},
        {"date typed",
         [](EditorHarness& h) {
             // The range must be chosen first, as the dates are disabled for a weekly rule. In
             // dd.MM.yyyy position 6 is the first digit of the year, so the two keys overwrite the
             // century. The expected text is put together the same way: left(6) keeps day and
             // month, mid(8) the last two digits of the year.
             Field<QRadioButton>(h, "RadioGroup1Item1")->click();
             auto* d = Field<DateEdit>(h, "DateEdit2");
             d->edit()->setCursorPosition(6);
             QTest::keyClicks(d->edit(), "20");
             QTest::keyClick(d->edit(), Qt::Key_Return);
         },
         QStringLiteral("Утренний сигнал,T,0700-0715,1:%1-%2,1:C:\\SOUNDS\\RING.WAV,1:3;5,"
                        "1:C:\\PROGRAMS\\NEWS.EXE /MIN")
             .arg(Today(), Today().left(6) + "20" + Today().mid(8))},
    };
    return cases;
}

}  // namespace

// Each test builds its own EditorHarness from a list of rule texts, so no state passes from one
// test to the next. An action on a control goes through the editor into store.Rules and from there
// into the settings file, and most checks look at both ends. Mind the indexes: store.Rules and the
// list rows count from 0, while fileRule() counts from 1. Messages meant for the user are
// collected in reports, so an empty list means that nothing was refused.
class EditorRulesTest : public QObject {
    Q_OBJECT
  private slots:
    // With no file there are no rules and row -1 is selected, yet the form already has usable
    // defaults and the add button is enabled. Starting must not create the settings file by
    // itself.
    void firstStartWithoutAFile() {
        EditorHarness h;
        QCOMPARE(h.editor.ruleRowCount(), 0);
        QCOMPARE(h.editor.selectedRow(), -1);
        QVERIFY(h.editor.ringOnEvent());
        QCOMPARE(h.tv->tvPath(), QString());
        QCOMPARE(h.tv->tvTitle(), QStringLiteral("XYZ"));
        QVERIFY(!h.iniExists());
        QVERIFY(Field<QPushButton>(h, "BitBtn1")->isEnabled());
        // The initial state of the fields: weekly, so the day boxes are on and the dates off.
        QVERIFY(Field<QCheckBox>(h, "CheckBox1")->isEnabled());
        QVERIFY(!Field<DateEdit>(h, "DateEdit1")->isEnabled());
        QCOMPARE(Field<DateEdit>(h, "DateEdit1")->fieldText(), Today());
        QCOMPARE(Field<QLineEdit>(h, "EventName")->text(), QStringLiteral("Событие такое-то..."));
        QCOMPARE(Field<SpinField>(h, "MinutesBetween")->value(), 10);
        QCOMPARE(Field<RadioGroup>(h, "RadioGroup2")->itemIndex(), 1);
    }

    void everyCaptionFitsTheWorkingArea() {
        EditorHarness h(IniWithRules({kMorning}));
        h.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.editor));
        QCOMPARE(h.editor.size(), QSize(RuleEditor::FixedWidth, RuleEditor::FixedHeight));
        const QRect area = h.editor.rect();
        for (QWidget* w : h.editor.findChildren<QWidget*>()) {
            // isVisibleTo() leaves out the controls that are hidden on purpose. Children without a
            // name are skipped as well, since a failure could not say which one it was.
            if (!w->isVisibleTo(&h.editor) || w->objectName().isEmpty()) continue;
            const QRect at(w->mapTo(&h.editor, QPoint(0, 0)), w->size());
            QVERIFY2(area.contains(at), qPrintable(w->objectName()));
            // Push buttons ask for a width of their own beyond the caption; the caption is
            // what must show.
            if (auto* b = qobject_cast<QPushButton*>(w))
                QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()) + 8,
                         qPrintable(w->objectName()));
            // These kinds are as wide as their caption needs when they have their size hint, so
            // anything narrower would cut the text.
            const bool captioned = qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) ||
                                   qobject_cast<QRadioButton*>(w);
            if (captioned)
                QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
        }
        // Four digits show whole in the repetition fields and the channel field.
        for (const char* name : {"TimesAmount", "MinutesBetween", "SpinEdit1"}) {
            auto* spin = Field<SpinField>(h, name);
            // The width of the whole control says little, because buttons and frame take their
            // share. The style is asked for the edit area alone, with the option set up like the
            // real field. "1000" is the widest value to fit, being the upper limit of the
            // repetition count.
            QStyleOptionSpinBox opt;
            opt.initFrom(spin);
            opt.buttonSymbols = spin->buttonSymbols();
            opt.frame = spin->hasFrame();
            const QRect text = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt,
                                                             QStyle::SC_SpinBoxEditField, spin);
            QVERIFY2(text.width() >= spin->fontMetrics().horizontalAdvance("1000") + 2, name);
        }
        // Each rule's whole name is there to read: a tooltip, and no eliding.
        auto* list = Field<QListWidget>(h, "CheckListBox1");
        QCOMPARE(list->textElideMode(), Qt::ElideNone);
        QCOMPARE(list->item(0)->toolTip(), QStringLiteral("Утренний сигнал"));
        // The first date field sits in the blanks of the second period item, before "по".
        auto* item = Field<QRadioButton>(h, "RadioGroup1Item1");
        auto* from = Field<DateEdit>(h, "DateEdit1");
        auto* to = Field<DateEdit>(h, "DateEdit2");
        const QFontMetrics fm(item->font());
        // The left edge of the caption is worked out from the right end of the radio button, which
        // the caption is taken to reach. With a button 300 wide and a text of 250, the text starts
        // 49 pixels into the button.
        const int textLeft = item->mapTo(&h.editor, QPoint(0, 0)).x() + item->width() -
                             fm.horizontalAdvance(item->text()) - 1;
        const int fromLeft = from->mapTo(&h.editor, QPoint(0, 0)).x();
        QVERIFY(fromLeft > textLeft + fm.horizontalAdvance(QStringLiteral("Ежедневно в период с")));
        QVERIFY(fromLeft + from->width() <
                item->mapTo(&h.editor, QPoint(item->width(), 0)).x() - fm.horizontalAdvance("по"));
        QVERIFY(fromLeft + from->width() < to->mapTo(&h.editor, QPoint(0, 0)).x());
        QCOMPARE(from->width(), to->width());
    }

    void programSetSelectionAndMarksRaiseNothing() {
        EditorHarness h(IniWithRules({kMorning, kNews}));
        auto* group = Field<QGroupBox>(h, "GroupBox1");
        // With the file gone, any write during the next steps would show up as a new file. The
        // same trick is used in later tests to prove that something was saved, or was not.
        h.removeIni();
        h.editor.selectRuleRow(1);
        h.editor.addRuleRow("extra", true);
        QCOMPARE(h.editor.selectedRow(), 1);
        // Selecting a row from the program moves the selection and nothing more: the fields still
        // show rule 0 and the status caption is not reset. Loading the fields takes a separate
        // ShowRule().
        QCOMPARE(Field<QLineEdit>(h, "EventName")->text(), QStringLiteral("Утренний сигнал"));
        QCOMPARE(group->title(), QStringLiteral(" Текущее правило (состояние: неопределено)"));
        QVERIFY(!h.iniExists());
        // The fields were loaded from rule 0: with row 1 selected a change stores nowhere.
        TypeText(Field<QLineEdit>(h, "EventName"), "!");
        QCOMPARE(h.store.Rules[0], kMorning);
        QCOMPARE(h.store.Rules[1], kNews);
    }

    void testOffAndSettingsButtons() {
        EditorHarness h(IniWithRules({kMorning}));
        test::FakeSignal signal;
        int offs = 0;
        h.editor.setSignal(&signal);
        h.editor.onOffButton = [&] { ++offs; };
        // Turns the signal off in the rule while its file name stays in the field. The test button
        // plays the name in the field, whether or not the rule uses it.
        Field<QCheckBox>(h, "CheckBox8")->click();  // the name stays in the field
        Field<QPushButton>(h, "WaveTest")->click();
        Field<QPushButton>(h, "OffButton")->click();
        QCOMPARE(signal.played, QStringList{"C:\\SOUNDS\\RING.WAV"});
        QCOMPARE(offs, 1);
        QCOMPARE(Field<QPushButton>(h, "WaveTest")->text(), QStringLiteral("Тест"));
        QCOMPARE(Field<QPushButton>(h, "OffButton")->text(), QStringLiteral("Отключить звонок"));
    }

    void typingIntoAFieldStoresTheRuleAndWritesTheFile_data() {
        QTest::addColumn<int>("index");
        // The table carries an index because a std::function would have to be registered as a
        // metatype before it could be a column.
        for (int i = 0; i < EditCases().size(); ++i) QTest::newRow(EditCases()[i].name) << i;
    }
    void typingIntoAFieldStoresTheRuleAndWritesTheFile() {
        QFETCH(int, index);
        const EditCase& c = EditCases()[index];
        EditorHarness h(IniWithRules({kMorning}));
        h.editor.show();
        // Makes sure that loading and showing left the rule as it was, so that a difference after
        // the edit comes from the edit.
        QCOMPARE(h.store.Rules[0], kMorning);
        c.edit(h);
        QCOMPARE(h.store.Rules[0], c.expected);
        QCOMPARE(h.fileRule(1), c.expected);
        QCOMPARE(h.fileValue("Scheduler", "RightsAmount"), QStringLiteral("1"));
        QVERIFY(h.editor.ruleRowChecked(0));
        QVERIFY(h.reports.isEmpty());
    }

    void renamingRenamesTheRowAtTheFirstKeystroke() {
        EditorHarness h(IniWithRules({kMorning, kNews}));
        auto* name = Field<QLineEdit>(h, "EventName");
        // Puts the cursor at the end with nothing selected, so the key appends to the name instead
        // of replacing it.
        name->end(false);
        TypeText(name, "!");
        QCOMPARE(h.editor.ruleRowText(0), QStringLiteral("Утренний сигнал!"));
        QVERIFY(h.editor.ruleRowChecked(0));
        QCOMPARE(h.editor.ruleRowText(1), QStringLiteral("Новости"));
    }

    void aTimeReachesTheFileOnlyWhenCommitted() {
        EditorHarness h(IniWithRules({kMorning}));
        auto* t = Field<TimeField>(h, "MaskEdit1");
        t->selectAll();
        QTest::keyClick(t, Qt::Key_Delete);
        QStringList stored;
        // Reads the start time out of the saved rule. ExtractField moves pos past each separator
        // it finds, so the first two calls step over the name and the enabled letter, and the
        // third stops at the dash: 0700 from "0700-0715".
        const auto from = [&h] {
            int pos = 1;
            ExtractField(h.fileRule(1), pos, u",");
            ExtractField(h.fileRule(1), pos, u",");
            return ExtractField(h.fileRule(1), pos, u"-");
        };
        for (char c : QByteArray("0930")) {
            QTest::keyClicks(t, QString(QChar(c)));
            stored << from();
        }
        // One entry for each digit typed. Even the fourth, which completes 09:30, leaves the file
        // alone; Return is what commits it.
        QCOMPARE(stored, (QStringList{"0700", "0700", "0700", "0700"}));
        QTest::keyClick(t, Qt::Key_Return);
        QCOMPARE(from(), QStringLiteral("0930"));
        QVERIFY(h.reports.isEmpty());
    }

    // Typed over the old date, digit by digit: the rule keeps the old one until the entry is
    // taken, and then only a valid date; an emptied field is the null date.
    void aDateReachesTheRuleOnlyWhenValidOrEmpty() {
        EditorHarness h(IniWithRules({kNews}));
        auto* from = Field<DateEdit>(h, "DateEdit1")->edit();
        from->selectAll();
        QTest::keyClick(from, Qt::Key_Delete);
        // Emptying the field is still an unfinished entry, so the rule keeps 01.02.2000 until
        // Return is pressed.
        QCOMPARE(h.store.Rules[0], kNews);
        QTest::keyClick(from, Qt::Key_Return);
        // The null date is written as the empty mask, blanks and dots, ten characters long like a
        // real date. The fields after it are therefore read as before.
        QCOMPARE(h.store.Rules[0], QString(kNews).replace("01.02.2000", "  .  .    "));
        QStringList stored;
        for (char c : QByteArray("31022000")) {
            QTest::keyClicks(from, QString(QChar(c)));
            // Split at colons, the second piece starts right after the period number:
            // "01.02.2000-29.02.2000,0,0,0" for kNews. Its first ten characters are the start
            // date.
            stored << h.store.Rules[0].section(u':', 1, 1).left(10);
        }
        QCOMPARE(stored, QStringList(8, "  .  .    "));
        // 31.02 is no date: refused, and still the null one. Then the day is put right.
        QTest::keyClick(from, Qt::Key_Return);
        QCOMPARE(h.store.Rules[0].section(u':', 1, 1).left(10), QStringLiteral("  .  .    "));
        // The refusal may be reported from the event loop after the key has been handled, so the
        // test waits for it.
        QTRY_COMPARE(h.reports.size(), 1);
        // Typing 2 over the first digit turns 31.02.2000 into 21.02.2000, which is a real date. It
        // is accepted, and the count of reports stays at one.
        from->setCursorPosition(0);
        QTest::keyClicks(from, "2");
        QTest::keyClick(from, Qt::Key_Return);
        QCOMPARE(h.store.Rules[0], QString(kNews).replace("01.02.2000", "21.02.2000"));
        QCOMPARE(h.fileRule(1), h.store.Rules[0]);
        QCOMPARE(h.reports.size(), 1);
    }

    // The first column is what the file holds and the second what the editor writes after showing
    // it. Where they differ, the control could not hold the value as given, and showing the rule
    // is enough to put it into its normal form.
    void showingARuleReadsBackTheSameText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("weekly, signal, repetition, program") << kMorning << kMorning;
        QTest::newRow("date range, tv") << kNews << kNews;
        QTest::newRow("new rule") << NewRuleText(4) << NewRuleText(4);
        // A file may hold times the editor no longer writes: "930" is written as 0930, and an
        // incomplete one stays as it is until it is typed whole.
        QTest::newRow("incomplete times") << "a,F,930-09 0,0:1010100,0,0,1:x"
                                          << "a,F,0930-09 0,0:1010100,0,0,1:x";
        // Partly or wholly blank dates are legal and come back unchanged, blanks included.
        QTest::newRow("blank dates") << "b,T,0000-2359,1:  .02.2000-  .  .    ,1:,0,1:"
                                     << "b,T,0000-2359,1:  .02.2000-  .  .    ,1:,0,1:";
        // Days missing at the end count as off, so 11 becomes 1100000.
        QTest::newRow("short days") << "c,T,0000-2359,0:11,0,0,1:"
                                    << "c,T,0000-2359,0:1100000,0,0,1:";
        // Period 5 falls back to 1, the last one there is. The -1 in the next row is different: it
        // stands for no choice at all and is kept.
        QTest::newRow("period beyond the last") << "d,T,0000-2359,5:01.01.2001-02.01.2001,0,0,1:"
                                                << "d,T,0000-2359,1:01.01.2001-02.01.2001,0,0,1:";
        QTest::newRow("no period") << "e,T,0000-2359,-1:01.01.2001-02.01.2001,0,0,1:"
                                   << "e,T,0000-2359,-1:01.01.2001-02.01.2001,0,0,1:";
        QTest::newRow("channel clamped") << "f,T,0000-2359,0:1111111,0,0,0:75"
                                         << "f,T,0000-2359,0:1111111,0,0,0:59";
        // The count is limited to 1000 at the top and the minutes to 1 at the bottom, so 5000;0 is
        // stored as 1000;1.
        QTest::newRow("repetition clamped") << "g,T,0000-2359,0:1111111,0,1:5000;0,1:"
                                            << "g,T,0000-2359,0:1111111,0,1:1000;1,1:";
        // A dollar sign marks a hexadecimal number, so $10 is read as 16 and written back in
        // decimal.
        QTest::newRow("hex count") << "h,T,0000-2359,0:1111111,0,1:$10;2,1:"
                                   << "h,T,0000-2359,0:1111111,0,1:16;2,1:";
    }
    void showingARuleReadsBackTheSameText() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        // The rule under test comes second, so that selecting it is a real change of row.
        // Selecting the row that is already current would not emit the list's change signal.
        EditorHarness h(IniWithRules({kNews, text}));
        h.removeIni();
        h.editor.findChild<QListWidget*>("CheckListBox1")->setCurrentRow(1);  // as the user
        QCOMPARE(h.store.Rules[1], stored);
        // The file had been removed, so the display alone has written it again, with the other
        // rule intact.
        QCOMPARE(h.fileRule(2), stored);
        QCOMPARE(h.fileRule(1), kNews);
        QVERIFY(h.reports.isEmpty());
    }

    void selectingARowShowsItAndResetsTheStatus() {
        EditorHarness h(IniWithRules({kMorning, kNews}));
        auto* group = Field<QGroupBox>(h, "GroupBox1");
        QCOMPARE(group->title(), QStringLiteral(" Текущее правило (состояние: неопределено)"));
        // Setting the row on the list itself takes the path of a user's click: the rule is shown
        // and the caption changes to the status still being worked out. Compare selectRuleRow(),
        // which does neither.
        h.editor.findChild<QListWidget*>("CheckListBox1")->setCurrentRow(1);
        QCOMPARE(Field<QLineEdit>(h, "EventName")->text(), QStringLiteral("Новости"));
        QCOMPARE(Field<TimeField>(h, "MaskEdit1")->displayText(), QStringLiteral("21:00"));
        QCOMPARE(Field<DateEdit>(h, "DateEdit2")->fieldText(), QStringLiteral("29.02.2000"));
        QCOMPARE(Field<SpinField>(h, "SpinEdit1")->value(), 7);
        QVERIFY(!Field<QCheckBox>(h, "CheckBox1")->isEnabled());
        QVERIFY(Field<DateEdit>(h, "DateEdit1")->isEnabled());
        QCOMPARE(group->title(), QStringLiteral(" Текущее правило (состояние: определяется...)"));
        // The fields of the choices this rule does not take keep the last rule's values.
        QCOMPARE(Field<QLineEdit>(h, "Edit1")->text(),
                 QStringLiteral("C:\\PROGRAMS\\NEWS.EXE /MIN"));
        QCOMPARE(Field<SpinField>(h, "TimesAmount")->value(), 3);
        QVERIFY(Field<QCheckBox>(h, "CheckBox3")->isChecked());
        // The sound file is the exception: a rule without a signal empties the field, while the
        // command line, the repetition and the days keep the values of the rule shown before.
        QCOMPARE(Field<QLineEdit>(h, "WaveFile")->text(), QString());
    }

    void showingTheSameRuleAgainChangesNoFieldButSaves() {
        EditorHarness h(IniWithRules({kMorning}));
        // The spies are attached after the load, so they count just what the second ShowRule(0)
        // causes. A control that already has the right value must not signal a change, yet the
        // rule is still saved.
        QSignalSpy name(Field<QLineEdit>(h, "EventName"), &QLineEdit::textChanged);
        QSignalSpy days(Field<QCheckBox>(h, "CheckBox1"), &QCheckBox::toggled);
        QSignalSpy period(Field<RadioGroup>(h, "RadioGroup1"), &RadioGroup::changed);
        h.removeIni();
        h.editor.ShowRule(0);
        QCOMPARE(name.count() + days.count() + period.count(), 0);
        QCOMPARE(h.fileRule(1), kMorning);
    }

    // Each row spoils one number of an otherwise good rule, and the message quotes the text that
    // failed to convert. In the "minutes" row nothing follows the semicolon, so the quotes are
    // empty.
    void aRuleThatDoesNotConvertSetsNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("period") << "X,T,0100-0200,abc:1111111,0,0,1:"
                                << "'abc' is not a valid integer value";
        QTest::newRow("times") << "X,T,0100-0200,0:1111111,0,1:x;5,1:"
                               << "'x' is not a valid integer value";
        QTest::newRow("minutes") << "X,T,0100-0200,0:1111111,0,1:3;,1:"
                                 << "'' is not a valid integer value";
        QTest::newRow("action") << "X,T,0100-0200,0:1111111,0,0,q:"
                                << "'q' is not a valid integer value";
        QTest::newRow("channel") << "X,T,0100-0200,0:1111111,0,0,0:7a"
                                 << "'7a' is not a valid integer value";
        // Read back as its first 1023 characters: the cut lands in the file name, and the
        // fields after it are missing.
        QTest::newRow("cut at 1023 characters")
            << "X,T,0100-0200,0:1111111,1:/" + QString(1100, u'a') + ".wav,0,1:/bin/true"
            << "'' is not a valid integer value";
    }
    void aRuleThatDoesNotConvertSetsNothing() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        EditorHarness h(IniWithRules({kMorning, text}));
        // The store holds the shortened text, so that is what to compare with. The short rows are
        // unaffected. In the long one 27 characters come before the first "a", which leaves 996 of
        // the 1100 and nothing of the fields that follow.
        text = text.left(1023);
        h.removeIni();
        h.editor.findChild<QListWidget*>("CheckListBox1")->setCurrentRow(1);
        QCOMPARE(h.reports, QStringList{message + u'.'});
        // The name X and the time 0100 stand before the bad number and are readable, yet they are
        // not shown either. A rule goes into the fields completely or not at all, so the form
        // cannot end up holding a mixture of two rules.
        QCOMPARE(Field<QLineEdit>(h, "EventName")->text(), QStringLiteral("Утренний сигнал"));
        QCOMPARE(Field<TimeField>(h, "MaskEdit1")->fieldText(), QStringLiteral("0700"));
        QCOMPARE(h.store.Rules[1], text);
        QVERIFY(!h.iniExists());
        // The fields still hold rule 0: they are closed, and the caption says why, also after
        // the tick has set its status.
        auto* group = Field<QGroupBox>(h, "GroupBox1");
        // Plays the part of the periodic status update, which must not replace the explanation
        // while the fields are closed.
        h.editor.setGroupCaption(QStringLiteral(" Текущее правило (состояние: неактивно)"));
        for (const char* name : {"EventName", "MaskEdit1", "RadioGroup1", "CheckBox8", "WaveFile",
                                 "RepeatSignal", "RadioGroup2", "Edit1"})
            QVERIFY2(!Field<QWidget>(h, name)->isEnabled(), name);
        QVERIFY2(group->title().startsWith(" Правило не может быть показано: "),
                 qPrintable(group->title()));
        QVERIFY(group->toolTip().contains(message));
        TypeText(Field<QLineEdit>(h, "EventName"), "!");
        // Row 1 is selected while the fields hold rule 0, so typed text must reach neither of
        // them: it would overwrite the unreadable rule with values from another one.
        QCOMPARE(h.store.Rules[0], kMorning);
        QCOMPARE(h.store.Rules[1], text);
        QVERIFY(!h.iniExists());
        // Deleting it is still possible; the list's buttons stay.
        QVERIFY(Field<QPushButton>(h, "BitBtn2")->isEnabled());

        // Another rule shown opens the fields again, with the tick's status.
        h.editor.findChild<QListWidget*>("CheckListBox1")->setCurrentRow(0);
        QVERIFY(Field<QLineEdit>(h, "EventName")->isEnabled());
        QVERIFY(Field<QCheckBox>(h, "CheckBox1")->isEnabled());
        QVERIFY(!Field<DateEdit>(h, "DateEdit1")->isEnabled());  // a weekly rule
        h.editor.setGroupCaption(QStringLiteral(" Текущее правило (состояние: активно)"));
        QCOMPARE(group->title(), QStringLiteral(" Текущее правило (состояние: активно)"));
        // Showing rule 0 has written the file again, and the rule that cannot be shown went into
        // it unaltered.
        QCOMPARE(h.fileRule(2), text);
    }

    void addWithNoRules() {
        EditorHarness h;
        // Both values are entered while no rule exists. Adding a rule shows it at once, which
        // clears the file name because the new rule has no signal, but keeps the count of 4
        // because it has no repetition either.
        Field<SpinField>(h, "TimesAmount")->setValue(4);
        Field<QLineEdit>(h, "WaveFile")->setText("keep?.wav");
        Field<QPushButton>(h, "BitBtn1")->click();
        QCOMPARE(h.editor.ruleRowCount(), 1);
        QCOMPARE(h.editor.ruleRowText(0), QStringLiteral("Правило 1"));
        QVERIFY(!h.editor.ruleRowChecked(0));
        QCOMPARE(h.editor.selectedRow(), 0);
        // A new rule is complete but disabled: it covers the whole day on all seven days, with an
        // empty command line. It cannot fire before the user has ticked it.
        QCOMPARE(h.store.Rules[0], QStringLiteral("Правило 1,F,0000-2359,0:1111111,0,0,1:"));
        QCOMPARE(h.fileRule(1), h.store.Rules[0]);
        QCOMPARE(h.fileValue("Scheduler", "RightsAmount"), QStringLiteral("1"));
        QCOMPARE(Field<TimeField>(h, "MaskEdit1")->displayText(), QStringLiteral("00:00"));
        QCOMPARE(Field<TimeField>(h, "MaskEdit2")->displayText(), QStringLiteral("23:59"));
        for (const char* day : {"CheckBox1", "CheckBox4", "CheckBox7"})
            QVERIFY(Field<QCheckBox>(h, day)->isChecked());
        QVERIFY(!Field<QCheckBox>(h, "CheckBox8")->isChecked());
        QVERIFY(!Field<QCheckBox>(h, "RepeatSignal")->isChecked());
        QCOMPARE(Field<QLineEdit>(h, "WaveFile")->text(), QString());
        QCOMPARE(Field<QLineEdit>(h, "Edit1")->text(), QString());
        QCOMPARE(Field<SpinField>(h, "TimesAmount")->value(), 4);
        QCOMPARE(Field<SpinField>(h, "SpinEdit1")->value(), 1);
    }

    void addStopsAt21Rules() {
        QStringList twenty;
        // One rule short of the limit, so that a single click reaches it.
        for (int i = 1; i <= 20; ++i) twenty << NewRuleText(i);
        EditorHarness h(IniWithRules(twenty));
        auto* add = Field<QPushButton>(h, "BitBtn1");
        QVERIFY(add->isEnabled());
        add->click();
        QCOMPARE(h.store.RuleCount, 21);
        QCOMPARE(h.editor.ruleRowText(20), QStringLiteral("Правило 21"));
        QVERIFY(!add->isEnabled());
        // Calls the handler directly, past the disabled button. The limit has to hold in the
        // handler too, as the store must not grow beyond 21 rules.
        h.editor.BitBtn1Click();
        QCOMPARE(h.store.RuleCount, 21);
        QCOMPARE(h.editor.ruleRowCount(), 21);
        QCOMPARE(h.fileValue("Scheduler", "RightsAmount"), QStringLiteral("21"));
        Field<QPushButton>(h, "BitBtn2")->click();
        QVERIFY(add->isEnabled());
    }

    // After a deletion the selection stays on the same row number, where the next rule has moved
    // up. When the last row goes, the one before it is selected, and with no rules left the
    // selection is -1.
    void deleteARow_data() {
        QTest::addColumn<int>("rules");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("selected");
        QTest::newRow("middle") << 3 << 1 << QStringList{"A", "C"} << 1;
        QTest::newRow("last") << 3 << 2 << QStringList{"A", "B"} << 1;
        QTest::newRow("first") << 3 << 0 << QStringList{"B", "C"} << 0;
        QTest::newRow("only") << 1 << 0 << QStringList{} << -1;
    }
    void deleteARow() {
        QFETCH(int, rules);
        QFETCH(int, row);
        QFETCH(QStringList, left);
        QFETCH(int, selected);
        const QStringList all{"A,T,0100-0200,0:1111111,0,0,1:a", "B,F,0300-0400,0:1000000,0,0,0:5",
                              "C,T,0500-0600,1:01.01.2001-02.01.2001,1:c.wav,1:2;3,1:c"};
        EditorHarness h(IniWithRules(all.mid(0, rules)));
        // Marks rule C as active. The mark belongs to the rule and not to its slot: when row 1 is
        // deleted, C moves to index 1 and the mark has to move along.
        h.store.RuleActive[2] = true;
        QList<int> deleted;
        h.editor.onRuleDeleted = [&](int s) { deleted << s; };
        h.editor.findChild<QListWidget*>("CheckListBox1")->setCurrentRow(row);
        Field<QPushButton>(h, "BitBtn2")->click();

        // The callback gets the index the rule had before the deletion, once, so that a listener
        // can adjust what it keeps for each rule.
        QCOMPARE(deleted, QList<int>{row});
        QCOMPARE(h.store.RuleCount, left.size());
        QStringList rows;
        for (int i = 0; i < h.editor.ruleRowCount(); ++i) rows << h.editor.ruleRowText(i);
        QCOMPARE(rows, left);
        QCOMPARE(h.editor.selectedRow(), selected);
        for (int i = 0; i < left.size(); ++i) {
            // Finds the original text by its first letter, which shows that the rules moved up
            // whole and that none was altered.
            QCOMPARE(h.store.Rules[i],
                     all.filter(QRegularExpression("^" + left[i] + ",")).value(0));
            QCOMPARE(h.store.RuleActive[i], left[i] == "C");
        }
        if (selected >= 0) {
            // The newly selected rule is in the fields at once, and the file follows.
            QCOMPARE(Field<QLineEdit>(h, "EventName")->text(), left[selected]);
            QCOMPARE(h.fileValue("Scheduler", "RightsAmount"), QString::number(left.size()));
        }
        // A change now stores into the rule that is shown, and into no other.
        TypeText(Field<QLineEdit>(h, "EventName"), "x");
        // Only the selected rule gains the x. With -1 selected no index matches, so nothing may
        // change.
        for (int i = 0; i < left.size(); ++i)
            QCOMPARE(h.store.Rules[i].section(u',', 0, 0), left[i] + (i == selected ? "x" : ""));
        QCOMPARE(h.fileValue("Scheduler", "RightsAmount"), QString::number(left.size()));
    }

    void togglingACheckMarkChangesOnlyEnabledAndSavesAtOnce() {
        EditorHarness h(IniWithRules({kMorning, kNews}));
        // Setting the text from code saves as well, which gives the test a file to start from.
        Field<QLineEdit>(h, "EventName")->setText("saved once");
        const QByteArray before = [&] {
            QFile f(h.iniPath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        const QString news = h.store.Rules[1];
        auto* list = h.editor.findChild<QListWidget*>("CheckListBox1");
        list->setCurrentRow(1);
        // Selecting the row has written the file again, so this later copy is the one to compare
        // the toggle with.
        const QByteArray shown = [&] {
            QFile f(h.iniPath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(shown != before);
        QTest::keyClick(list, Qt::Key_Space);  // toggles the selected row's box
        QVERIFY(!h.editor.ruleRowChecked(1));
        // Index 8 is the enabled letter, after the seven letters of the name and a comma.
        QCOMPARE(h.store.Rules[1], QString(news).replace(8, 1, u'F'));
        QCOMPARE(h.store.Rules[1].size(), news.size());
        // The file has it at once, and nothing else changed in it.
        QFile f(h.iniPath());
        f.open(QIODevice::ReadOnly);
        // The bytes are compared without decoding, so the replacement uses ASCII alone. ",T,2100"
        // fits the second rule only, since the first one starts at 0700.
        QCOMPARE(f.readAll(), QByteArray(shown).replace(",T,2100", ",F,2100"));
        QCOMPARE(h.fileRule(2), QString(news).replace(8, 1, u'F'));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(h.fileRule(2), news);
    }

    // A firing selects its rule's row: the row comes into view, a moment after (the list
    // scrolls from the event loop, not before the signal).
    void selectedRowScrollsIntoView() {
        EditorHarness h(IniWithRules(QStringList(21, kNews)));
        h.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.editor));
        auto* list = h.editor.findChild<QListWidget*>("CheckListBox1");
        const auto inView = [&](int row) {
            return list->viewport()->rect().contains(list->visualItemRect(list->item(row)));
        };
        // The last of the 21 rows has to start outside the visible part, otherwise the scrolling
        // below would prove nothing.
        QVERIFY(!inView(20));
        h.editor.selectRuleRow(20);
        QCOMPARE(h.editor.selectedRow(), 20);
        QTRY_VERIFY(inView(20));
        h.editor.selectRuleRow(0);
        QTRY_VERIFY(inView(0));
    }

    void clickingTheBoxOfAnotherRowSelectsItAndTogglesIt() {
        EditorHarness h(IniWithRules({kMorning, kNews}));
        h.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.editor));
        auto* list = h.editor.findChild<QListWidget*>("CheckListBox1");
        const QRect row = list->visualItemRect(list->item(1));
        // The style is asked where it draws the check box, because the place depends on the style
        // in use. The option needs the check indicator feature set, and the rectangle is in
        // viewport coordinates, like the click.
        QStyleOptionViewItem opt;
        opt.rect = row;
        opt.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(h.editor.selectedRow(), 1);
        // One click does two things, and the result shows the order they must keep. Row 1 is shown
        // first and then loses its mark; were the mark stored while rule 0 was still shown, the
        // wrong rule could be switched off.
        QCOMPARE(Field<QLineEdit>(h, "EventName")->text(), QStringLiteral("Новости"));
        QVERIFY(!h.editor.ruleRowChecked(1));
        QCOMPARE(h.store.Rules[1], QString(kNews).replace(8, 1, u'F'));
        QCOMPARE(h.fileRule(2), QString(kNews).replace(8, 1, u'F'));
        QVERIFY(h.editor.ruleRowChecked(0));
    }

    void switchingToADateRangeStoresTheDatesTheFieldsHold() {
        EditorHarness h(IniWithRules({kNews}));
        // The new rule is weekly and leaves the disabled date fields as kNews filled them.
        // Choosing the range then stores what those fields hold, not the current date.
        Field<QPushButton>(h, "BitBtn1")->click();
        Field<QRadioButton>(h, "RadioGroup1Item1")->click();
        QCOMPARE(h.store.Rules[1],
                 QStringLiteral("Правило 2,F,0000-2359,1:01.02.2000-29.02.2000,0,0,1:"));
        QVERIFY(!Field<QCheckBox>(h, "CheckBox5")->isEnabled());
        QVERIFY(Field<DateEdit>(h, "DateEdit2")->isEnabled());
        Field<QRadioButton>(h, "RadioGroup1Item0")->click();
        // Back to weekly the text equals that of a new rule, so the day boxes have kept their
        // marks while they were disabled.
        QCOMPARE(h.store.Rules[1], NewRuleText(2));
        QVERIFY(Field<QCheckBox>(h, "CheckBox5")->isEnabled());
        QVERIFY(!Field<DateEdit>(h, "DateEdit2")->isEnabled());
    }

    void theSignalBoxKeepsTheFileNameUntilAnotherRuleIsShown() {
        EditorHarness h(IniWithRules({kMorning, kNews}));
        auto* signal = Field<QCheckBox>(h, "CheckBox8");
        // The file name is left in the field on purpose: a second click brings back the exact
        // rule, path included. The box also sets RingOnEvent in the Main section, so one click
        // changes two places of the file.
        signal->click();
        QVERIFY(h.store.Rules[0].contains(",0,1:3;5,"));
        QCOMPARE(Field<QLineEdit>(h, "WaveFile")->text(), QStringLiteral("C:\\SOUNDS\\RING.WAV"));
        QCOMPARE(h.fileValue("Main", "RingOnEvent"), QStringLiteral("0"));
        signal->click();
        QCOMPARE(h.store.Rules[0], kMorning);
        QCOMPARE(h.fileValue("Main", "RingOnEvent"), QStringLiteral("1"));
        h.editor.findChild<QListWidget*>("CheckListBox1")->setCurrentRow(1);
        QCOMPARE(Field<QLineEdit>(h, "WaveFile")->text(), QString());
    }

    void theBrowseButtonIsReachedWithTab() {
        EditorHarness h(IniWithRules({kMorning}));
        h.editor.show();
        h.editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.editor));
        auto* wave = Field<QLineEdit>(h, "WaveFile");
        auto* browse = Field<QToolButton>(h, "WaveBrowse");
        wave->setFocus();
        QTest::keyClick(wave, Qt::Key_Tab);
        QVERIFY(browse->hasFocus());
        QTest::keyClick(browse, Qt::Key_Tab);
        QVERIFY(Field<QPushButton>(h, "WaveTest")->hasFocus());
        // Inside the field, at its right end, the text stopping before it.
        QVERIFY(wave->rect().contains(browse->geometry()));
        QVERIFY(browse->geometry().right() >= wave->width() - 4);
        QVERIFY(wave->textMargins().right() >= browse->width());
    }

    void aBrowsedFileNeedsTheSameCharactersAsATypedOne() {
        EditorHarness h(IniWithRules({kMorning}));
        auto* browse = h.editor.findChild<QToolButton*>("WaveBrowse");
        QVERIFY(browse);
        QString why;
        // A comma would end the field in the rule text and shift all that follows. The Japanese
        // name fails for another reason: the file is written in windows-1251, which has no codes
        // for those characters.
        QVERIFY(!h.editor.chooseWaveFile("/home/u/a,b.wav", &why));
        QVERIFY2(why.contains("/home/u/a,b.wav") && why.contains("запятая"), qPrintable(why));
        QVERIFY(!h.editor.chooseWaveFile("/home/u/日本.wav", &why));
        QVERIFY2(why.contains("windows-1251"), qPrintable(why));
        QCOMPARE(h.store.Rules[0], kMorning);
        // The explanation is optional. An accepted name is stored and saved like a typed one.
        QVERIFY(h.editor.chooseWaveFile("/home/u/звонок.wav"));
        QCOMPARE(h.fileRule(1),
                 QString(kMorning).replace("C:\\SOUNDS\\RING.WAV", "/home/u/звонок.wav"));
    }

    void leavingFieldsInTheEditor() {
        EditorHarness h(IniWithRules({kMorning}));
        h.editor.show();
        h.editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.editor));
        auto* times = Field<SpinField>(h, "TimesAmount");
        times->setFocus();
        Retype(times, "5000");
        // While the number is being typed the rule holds it as it stands, even above the limit.
        // Leaving the field corrects it to 1000 and saves again.
        QVERIFY(h.store.Rules[0].contains(",1:5000;5,"));
        QTest::keyClick(times, Qt::Key_Tab);
        QVERIFY(!times->hasFocus());
        QVERIFY(h.store.Rules[0].contains(",1:1000;5,"));
        QVERIFY(h.fileRule(1).contains(",1:1000;5,"));

        auto* from = Field<TimeField>(h, "MaskEdit1");
        from->setFocus();
        from->setCursorPosition(3);
        QTest::keyClick(from, Qt::Key_Delete);
        // The # marks the place of a missing digit. Unlike the number above, an incomplete time is
        // not stored, so the file still has 0700.
        QCOMPARE(from->displayText(), QStringLiteral("07:#0"));
        QCOMPARE(h.fileRule(1).section(u',', 2, 2), QStringLiteral("0700-0715"));
        QTest::keyClick(from, Qt::Key_Tab);
        // Tab does move the focus away first; the field takes it back from the event loop, and the
        // message follows. That is why both checks wait.
        QTRY_VERIFY(from->hasFocus());
        QTRY_COMPARE(h.reports,
                     QStringList{"Введено неверное значение.  Нажмите Esc для отмены изменений."});
        // Esc, as the message says: the last stored time is back, and leaving is allowed.
        QVERIFY(from->takeEscape());
        QCOMPARE(from->displayText(), QStringLiteral("07:00"));
        QTest::keyClick(from, Qt::Key_Tab);
        QVERIFY(!from->hasFocus());
        // Restoring the time must leave the rule and the file agreeing, and the second Tab must
        // not raise the message again.
        QCOMPARE(h.fileRule(1), h.store.Rules[0]);
        QCOMPARE(h.store.Rules[0].section(u',', 2, 2), QStringLiteral("0700-0715"));
        QCOMPARE(h.reports.size(), 1);
    }

    void tvWindowSavesOnEveryKeystroke() {
        EditorHarness h;
        auto* path = h.tv->findChild<QLineEdit*>("Edit1");
        QStringList written;
        for (QChar c : QStringLiteral("/opt/тв/tv")) {
            TypeText(path, QString(c));
            written << h.fileValue("TVConfig", "TVPath");
        }
        // One entry for each of the ten characters typed, so every key has reached the file, the
        // Cyrillic ones too.
        QCOMPARE(written.size(), 10);
        QCOMPARE(written.first(), QStringLiteral("/"));
        QCOMPARE(written.last(), QStringLiteral("/opt/тв/tv"));
        // No rule is selected, and the title still reaches the file.
        Retype(h.tv->findChild<QLineEdit*>("Edit2"), "TV Player");
        QCOMPARE(h.fileValue("TVConfig", "TVTitle"), QStringLiteral("TV Player"));
        QCOMPARE(h.fileValue("Scheduler", "RightsAmount"), QStringLiteral("0"));
    }

    void tvWindowIsShownAgainWithTheSameTexts() {
        EditorHarness h(IniWithRules({kNews}));
        QCOMPARE(h.tv->windowTitle(), QStringLiteral("Настройка программы-телевизора"));
        QCOMPARE(h.tv->size(), QSize(358, 164));
        QCOMPARE(h.tv->pos(), QPoint(257, 92));
        QVERIFY(!h.tv->isVisible());
        h.editor.show();
        // The window is shown without blocking the editor, which stays enabled. Closing it only
        // hides it, so the second click shows the same window with its texts.
        Field<QPushButton>(h, "BitBtn5")->click();
        QVERIFY(h.tv->isVisible());
        QVERIFY(!h.tv->isModal());
        QVERIFY(h.editor.isEnabled());
        Retype(h.tv->findChild<QLineEdit*>("Edit2"), "Окно ТВ");
        h.tv->findChild<QPushButton*>("BitBtn4")->click();
        QVERIFY(!h.tv->isVisible());
        Field<QPushButton>(h, "BitBtn5")->click();
        QVERIFY(h.tv->isVisible());
        QCOMPARE(h.tv->tvTitle(), QStringLiteral("Окно ТВ"));
        QCOMPARE(h.fileValue("TVConfig", "TVTitle"), QStringLiteral("Окно ТВ"));
        QCOMPARE(h.fileRule(1), kNews);
    }

    void aFiringWhileTheUserEditsAnotherRuleLosesNothing() {
        EditorHarness h(IniWithRules({kMorning, kNews}));
        auto* name = Field<QLineEdit>(h, "EventName");
        name->end(false);
        TypeText(name, " 2");
        // The firing step selects the fired rule and shows it, from inside a tick.
        h.editor.selectRuleRow(1);
        // Selecting comes before showing. The selection alone would leave the fields on the old
        // rule, where typing is stored nowhere.
        h.editor.ShowRule(1);
        QCOMPARE(h.editor.selectedRow(), 1);
        QCOMPARE(name->text(), QStringLiteral("Новости"));
        QCOMPARE(Field<SpinField>(h, "SpinEdit1")->value(), 7);
        // Nothing had to be rescued at the switch: each key had already been stored in rule 0 and
        // written to the file.
        QCOMPARE(h.fileRule(1), QString(kMorning).replace("сигнал,", "сигнал 2,"));
        QCOMPARE(h.fileRule(2), kNews);
        QCOMPARE(h.editor.ruleRowText(0), QStringLiteral("Утренний сигнал 2"));
        // Typing goes on in the fired rule.
        TypeText(name, "!");
        QCOMPARE(h.fileRule(2), QString(kNews).replace("Новости,", "Новости!,"));
    }

    // Sitting in the tray, the program has made none of the fields (they would load the fonts):
    // the load only reads the rule it shows, and says at once when it cannot be shown. The first
    // showing, or a firing, fills them as the load would have, and writes nothing that no one
    // changed; from then on an edit is stored and saved as always.
    void theFieldsWaitForTheirFirstShowing_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("firing");
        QTest::addColumn<QString>("failure");
        QTest::newRow("shown") << kNews << false << QString();
        QTest::newRow("fired") << kNews << true << QString();
        QTest::newRow("first rule unreadable")
            << "X,T,0100-0200,abc:1111111,0,0,1:" << false << "'abc' is not a valid integer value";
    }
    void theFieldsWaitForTheirFirstShowing() {
        QFETCH(QString, first);
        QFETCH(bool, firing);
        QFETCH(QString, failure);
        // With false the harness leaves the load to the test, which runs it below where it can
        // catch what is thrown.
        EditorHarness h(IniWithRules({first, kMorning}), false);
        QFile file(h.iniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Kept to compare with the file after the first showing, byte for byte.
        const QByteArray bytes = file.readAll();
        file.close();
        QString thrown;
        try {
            LoadRuleArea(h.editor, h.settings, h.options, h.today, {}, h.tv);
        } catch (const AppError& e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, failure);
        h.settings.AppRunning = true;
        QVERIFY(!h.editor.findChild<QWidget*>());
        QVERIFY(!h.tv->findChild<QWidget*>());
        // These hold for the unreadable rule too: the load throws only after the rows are in the
        // list and row 0 is selected.
        QCOMPARE(h.editor.ruleRowCount(), 2);
        QCOMPARE(h.editor.ruleRowText(1), QStringLiteral("Утренний сигнал"));
        QCOMPARE(h.editor.selectedRow(), 0);
        QCOMPARE(h.tv->tvTitle(), QStringLiteral("XYZ"));
        // There is no check box yet, so the answer comes from the text of rule 0, which has its
        // signal off.
        if (failure.isEmpty()) QVERIFY(!h.editor.ringOnEvent());  // rule 0's box
        const QString caption = QStringLiteral(" Текущее правило (состояние: пассивно)");
        // Set while there is no group box to show it. The editor has to remember the caption and
        // apply it once the box is made.
        h.editor.setGroupCaption(caption);

        if (firing) {
            // Saves are held back during the firing. The rule is shown and its signal taken over
            // at once, and SaveHeld() writes the file afterwards.
            h.settings.holdSaves(true);
            h.editor.selectRuleRow(1);
            h.editor.ShowRule(1);
        } else {
            // Qt polishes a widget before it is first shown, so this call makes the fields without
            // opening a window.
            h.editor.ensurePolished();
        }
        auto* group = Field<QGroupBox>(h, "GroupBox1");
        QCOMPARE(h.editor.ruleRowCount(), 2);
        QCOMPARE(h.editor.ruleRowText(0), ReadRuleRow(first).name);
        if (firing) {
            QCOMPARE(Field<QLineEdit>(h, "EventName")->text(), QStringLiteral("Утренний сигнал"));
            QVERIFY(h.editor.ringOnEvent());
            h.settings.holdSaves(false);
            h.settings.SaveHeld();
            QCOMPARE(h.fileRule(2), kMorning);
            return;
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Filling the fields for the first time must not be taken for an edit: the file is the
        // same to the byte.
        QCOMPARE(file.readAll(), bytes);
        file.close();
        if (!failure.isEmpty()) {
            // The failure met during the load is met again when the fields are made, and they end
            // up closed with the reason in the caption, as when the user selects such a rule.
            QVERIFY(!Field<QLineEdit>(h, "EventName")->isEnabled());
            QVERIFY2(group->title().startsWith(" Правило не может быть показано: "),
                     qPrintable(group->title()));
            QVERIFY(group->toolTip().contains(failure));
            return;
        }
        QCOMPARE(group->title(), caption);
        QCOMPARE(Field<QLineEdit>(h, "EventName")->text(), QStringLiteral("Новости"));
        QCOMPARE(Field<DateEdit>(h, "DateEdit1")->fieldText(), QStringLiteral("01.02.2000"));
        QVERIFY(!Field<QCheckBox>(h, "CheckBox8")->isChecked());
        TypeText(Field<QLineEdit>(h, "EventName"), "!");
        QCOMPARE(h.fileRule(1), QString(kNews).replace("Новости,", "Новости!,"));
    }

    void theLoadTakesTheSoundBoxFromRuleZero() {
        EditorHarness h(IniWithRules({kNews}));
        QVERIFY(!h.editor.ringOnEvent());
        QVERIFY(h.tickStarted);
        // Loading sets the box without saving it, so a file that exists still has the old value.
        QVERIFY(!h.iniExists() || h.fileValue("Main", "RingOnEvent") == "1");
    }

    void aFailedSaveIsReportedAndTheRuleStaysInMemory() {
        EditorHarness h(IniWithRules({kMorning}));
        h.settings.AppRunning = false;
        // The settings file's folder turns into something that cannot be written.
        QFile::remove(h.iniPath());
        // Makes a directory at the path of the settings file itself. No file can be opened for
        // writing there, whatever rights the user has.
        QDir(h.iniPath()).mkpath(".");
        h.settings.AppRunning = true;
        TypeText(Field<QLineEdit>(h, "EventName"), "!");
        // The edit is kept although it could not be written, so a later save can still store it.
        // One key gives one report.
        QCOMPARE(h.store.Rules[0].section(u',', 0, 0), QStringLiteral("Утренний сигнал!"));
        QCOMPARE(h.reports.size(), 1);
        QVERIFY(h.reports[0].startsWith("Невозможно записать на "));
    }
    // A half-typed time (or date) is no business of another rule: clicking that rule shows it
    // with no refusal, and the first rule keeps what it had. A click on the rule's own row is
    // a leaving of the field like any other, and is refused.
    void clickingAnotherRuleDropsAnUnfinishedEntry_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("clicked");
        QTest::newRow("time, another rule") << "MaskEdit1" << 1;
        QTest::newRow("date, another rule") << "DateEdit1" << 1;
        QTest::newRow("time, its own rule") << "MaskEdit1" << 0;
    }
    void clickingAnotherRuleDropsAnUnfinishedEntry() {
        QFETCH(QString, field);
        QFETCH(int, clicked);
        // The first rule a date range, so that both its time and its dates are open.
        const QString first = QStringLiteral("Диапазон,T,0700-0715,1:01.02.2000-29.02.2000,0,0,1:");
        EditorHarness h(IniWithRules({first, kMorning}));
        h.editor.show();
        h.editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.editor));
        // The date control wraps its line edit, while the time field is a line edit itself. Both
        // end up as the same type, and the remaining steps are shared.
        QLineEdit* edit = field == u"DateEdit1" ? Field<DateEdit>(h, "DateEdit1")->edit()
                                                : Field<QLineEdit>(h, "MaskEdit1");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // A single digit leaves either entry unfinished.
        QTest::keyClicks(edit, "1");
        auto* list = h.editor.findChild<QListWidget*>("CheckListBox1");
        // A real mouse click is needed, because it moves the focus as well as the row, and losing
        // the focus is what starts the check of the entry.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(clicked)).center());
        QCOMPARE(h.editor.selectedRow(), clicked);
        if (clicked == 1) {
            // A refusal would come from the event loop, so the loop has to run for a while before
            // an empty list means anything.
            QTest::qWait(50);
            QVERIFY(h.reports.isEmpty());
            QCOMPARE(Field<QLineEdit>(h, "EventName")->text(), QStringLiteral("Утренний сигнал"));
            QCOMPARE(Field<TimeField>(h, "MaskEdit1")->displayText(), QStringLiteral("07:00"));
        } else {
            QTRY_COMPARE(h.reports, QStringList{"Введено неверное значение.  Нажмите Esc для "
                                                "отмены изменений."});
            QVERIFY(edit->hasFocus());
        }
        // Whether the entry was dropped or refused, no part of it may have reached the rule or the
        // file.
        QCOMPARE(h.store.Rules[0], first);
        QCOMPARE(h.fileRule(1), first);
        QCOMPARE(h.store.Rules[1], kMorning);
    }

    // Files may hold a range that starts after it ends: it is stored as typed, and the editor
    // says beside the dates that it never fires.
    void aRangeStartingAfterItsEndIsStoredAndMarked() {
        EditorHarness h(IniWithRules({kNews}));
        h.editor.show();
        auto* note = h.editor.findChild<QLabel*>("DateOrderNote");
        QVERIFY(note);
        QVERIFY(!note->isVisible());
        auto* from = Field<DateEdit>(h, "DateEdit1")->edit();
        from->setFocus();
        from->setCursorPosition(0);
        // The digits are typed over the old date and skip the dots, giving 01.03.2000, one day
        // after the end on 29.02.2000.
        QTest::keyClicks(from, "01032000");
        QTest::keyClick(from, Qt::Key_Return);
        QCOMPARE(h.fileRule(1), QString(kNews).replace("01.02.2000", "01.03.2000"));
        QVERIFY(note->isVisible());
        QVERIFY(note->toolTip().contains(QStringLiteral("не сработает")));
        QVERIFY(h.reports.isEmpty());
        // Weekly, the dates do not count.
        Field<QRadioButton>(h, "RadioGroup1Item0")->click();
        QVERIFY(!note->isVisible());
        Field<QRadioButton>(h, "RadioGroup1Item1")->click();
        QVERIFY(note->isVisible());
        // Showing the rule works the note out again from its dates, so it does not depend on an
        // edit having just been made.
        h.editor.ShowRule(0);
        QVERIFY(note->isVisible());
    }
};

QTEST_MAIN(EditorRulesTest)
#include "tst_RuleEditor.moc"
