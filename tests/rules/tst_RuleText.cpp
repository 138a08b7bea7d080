// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/RuleStore.h"
#include "rules/RuleText.h"

#include <QTest>

using namespace zorelik;

// Checks the one-line text form of a rule and the store that holds such lines. `ExtractField` cuts
// a field off at a position that it moves forward itself, so a rule can be read only from left to
// right, with earlier fields deciding which ones follow; `readAll` walks that whole sequence for
// the table tests. The remaining tests cover the text of a new rule, switching its T/F flag in
// place, and how RuleStore keeps texts and active flags together as rules are added and deleted.
class RuleTextTest : public QObject {
    Q_OBJECT
  private slots:
    void splitsLeftToRight();
    void readsWholeRuleFieldByField_data();
    void readsWholeRuleFieldByField();
    void newRuleText();
    void switchesEnabledInPlace_data();
    void switchesEnabledInPlace();
    void storeAppendsAndDeletes();
};

void RuleTextTest::splitsLeftToRight() {
    const QString text = QStringLiteral("a,,b");
    // Positions count from 1. In "a,,b" the first comma is at 2, so the next field starts at 3;
    // that field is empty and the position moves to 4.
    int pos = 1;
    QCOMPARE(ExtractField(text, pos, u","), QStringLiteral("a"));
    QCOMPARE(pos, 3);
    QCOMPARE(ExtractField(text, pos, u","), QString());
    QCOMPARE(pos, 4);
    QCOMPARE(ExtractField(text, pos, u","), QStringLiteral("b"));
    // The end is marked by length + 1, here 4 + 1 = 5.
    QCOMPARE(pos, 5);
    // Further reads at the end give empty fields and do not move, so a rule that is cut short can
    // be read with the full sequence.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(ExtractField(text, pos, u","), QString());
        QCOMPARE(pos, 5);
    }
    // A position already past the end is left as it is, not pulled back to length + 1.
    int far = 99;
    QCOMPARE(ExtractField(text, far, u","), QString());
    QCOMPARE(far, 99);
}

// The field sequence every full reader follows; returns "name|enabled|from|to|period|...".
static QString readAll(const QString& text) {
    // Every call moves `p`, so the calls must run in the written order. Chaining them with << is
    // sound because C++17 evaluates its left operand before its right one.
    int p = 1;
    QStringList f;
    f << ExtractField(text, p, u",") << ExtractField(text, p, u",") << ExtractField(text, p, u"-")
      << ExtractField(text, p, u",");
    const QString period = ExtractField(text, p, u":");
    f << period;
    // After "0" comes one field up to the comma; any other period is read as two fields parted by
    // a dash, the first and last date.
    if (period == u"0") {
        f << ExtractField(text, p, u",");
    } else {
        f << ExtractField(text, p, u"-") << ExtractField(text, p, u",");
    }
    // The separators are a set, and either one ends the field. "0," stops at the comma with
    // nothing to follow, while "1:" stops at the colon and a file name comes next.
    const QString signal = ExtractField(text, p, u",:");
    f << signal;
    if (signal == u"1") f << ExtractField(text, p, u",");
    const QString repeat = ExtractField(text, p, u",:");
    f << repeat;
    // A repeat such as "1:3;5," carries two more fields, 3 and 5, split at the semicolon.
    if (repeat == u"1") f << ExtractField(text, p, u";") << ExtractField(text, p, u",");
    f << ExtractField(text, p, u":");
    // The rest is taken whole, so a command line may contain any separator. `mid` counts from 0
    // and `p` from 1, hence the minus one.
    f << text.mid(p - 1);
    return f.join(u'|');
}

void RuleTextTest::readsWholeRuleFieldByField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fields");
    QTest::newRow("weekly, signal, repeat, program")
        << QStringLiteral(
               "Утренний "
               "сигнал,T,0700-0715,0:1111111,1:C:\\SOUNDS\\RING.WAV,1:3;5,1:C:\\PROGRAMS\\NEWS.EXE "
               "/MIN")
        << QStringLiteral(
               "Утренний "
               "сигнал|T|0700|0715|0|1111111|1|C:\\SOUNDS\\RING.WAV|1|3|5|1|C:\\PROGRAMS\\NEWS.EXE "
               "/MIN");
    QTest::newRow("date range, TV")
        << QStringLiteral("Новости,T,2100-2130,1:01.02.2000-29.02.2000,0,0,0:7")
        << QStringLiteral("Новости|T|2100|2130|1|01.02.2000|29.02.2000|0|0|0|7");
    // The name ends at the first comma, so the other separators may stand in it.
    QTest::newRow("name with blanks - : ;")
        << QStringLiteral("Вечер - 2: кино; повтор,F,1930-2300,0:0000011,0,0,1:")
        << QStringLiteral("Вечер - 2: кино; повтор|F|1930|2300|0|0000011|0|0|1|");
    QTest::newRow("signal on, no file") << QStringLiteral("x,T,0000-2359,0:1111111,1:,0,1:a")
                                        << QStringLiteral("x|T|0000|2359|0|1111111|1||0|1|a");
    QTest::newRow("command line with every separator")
        << QStringLiteral("x,T,0000-2359,0:1111111,0,0,1:/bin/p -a, b: c; d \"щ\"")
        << QStringLiteral("x|T|0000|2359|0|1111111|0|0|1|/bin/p -a, b: c; d \"щ\"");
    QTest::newRow("new rule") << NewRuleText(1)
                              << QStringLiteral("Правило 1|F|0000|2359|0|1111111|0|0|1|");
    // Nothing follows the period, so the five remaining reads each give an empty field, shown as
    // five bars after the 0.
    QTest::newRow("truncated after period")
        << QStringLiteral("x,T,0800-0900,0") << QStringLiteral("x|T|0800|0900|0|||||");
}

void RuleTextTest::readsWholeRuleFieldByField() {
    QFETCH(QString, text);
    QFETCH(QString, fields);
    QCOMPARE(readAll(text), fields);
}

void RuleTextTest::newRuleText() {
    // A new rule starts switched off, and the number in its name is the argument unchanged.
    QCOMPARE(NewRuleText(3), QStringLiteral("Правило 3,F,0000-2359,0:1111111,0,0,1:"));
    QCOMPARE(NewRuleText(21), QStringLiteral("Правило 21,F,0000-2359,0:1111111,0,0,1:"));
}

void RuleTextTest::switchesEnabledInPlace_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("changed");
    QTest::newRow("enable new rule")
        << NewRuleText(1) << true << QStringLiteral("Правило 1,T,0000-2359,0:1111111,0,0,1:")
        << true;
    QTest::newRow("disable") << QStringLiteral("a,T,x") << false << QStringLiteral("a,F,x") << true;
    // A lower-case t is not the flag's stored form: it is replaced by T and reported as a change.
    QTest::newRow("lower case replaced")
        << QStringLiteral("a,t,x") << true << QStringLiteral("a,T,x") << true;
    // The flag is the character right after the first comma, wherever that falls, even with no
    // name before it.
    QTest::newRow("empty name") << QStringLiteral(",F") << true << QStringLiteral(",T") << true;
    QTest::newRow("no comma: unchanged")
        << QStringLiteral("just a name") << true << QStringLiteral("just a name") << false;
    // There is no character after the comma to overwrite, and none is added.
    QTest::newRow("comma last: unchanged")
        << QStringLiteral("name,") << true << QStringLiteral("name,") << false;
    QTest::newRow("empty text") << QString() << true << QString() << false;
}

void RuleTextTest::switchesEnabledInPlace() {
    QFETCH(QString, before);
    QFETCH(bool, enable);
    QFETCH(bool, changed);
    QString text = before;
    QCOMPARE(SetRuleEnabled(text, enable), changed);
    QTEST(text, "after");
    // One character is swapped for another, so the length stays the same whether or not anything
    // changed.
    QCOMPARE(text.size(), before.size());
}

void RuleTextTest::storeAppendsAndDeletes() {
    RuleStore s;
    // `AppendRule` returns an index from 0, while the names count from 1: index 2 holds the text
    // of rule 3.
    for (int i = 0; i < 3; ++i) QCOMPARE(s.AppendRule(), i);
    QCOMPARE(s.Rules[2], NewRuleText(3));
    s.Rules[1] = QStringLiteral("second");
    s.Rules[2] = QStringLiteral("third");
    s.RuleActive[1] = true;
    // Texts and active flags must shift down together. The flag set at index 1 moves to 0 with
    // "second", and index 1 now has the clear flag of "third".
    s.DeleteRule(0);
    QCOMPARE(s.RuleCount, 2);
    QCOMPARE(s.Rules[0], QStringLiteral("second"));
    QVERIFY(s.RuleActive[0]);
    QCOMPARE(s.Rules[1], QStringLiteral("third"));
    QVERIFY(!s.RuleActive[1]);
    s.DeleteRule(5);  // out of range: nothing
    QCOMPARE(s.RuleCount, 2);

    // A rule that was active and deleted leaves no trace on the next append.
    s.RuleActive[1] = true;
    // The slot freed here is the one the next append reuses, so its flag has to be cleared by the
    // delete or by the append.
    s.DeleteRule(1);
    QCOMPARE(s.AppendRule(), 1);
    QVERIFY(!s.RuleActive[1]);

    while (!s.full()) s.AppendRule();
    QCOMPARE(s.RuleCount, MaxRules);
    // A full store refuses with -1 and keeps its count, so callers have to check the index before
    // using it.
    QCOMPARE(s.AppendRule(), -1);
    QCOMPARE(s.RuleCount, MaxRules);
}

QTEST_APPLESS_MAIN(RuleTextTest)
#include "tst_RuleText.moc"
