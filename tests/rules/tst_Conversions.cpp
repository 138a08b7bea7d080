// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/AppError.h"
#include "rules/Conversions.h"

#include <QTest>

using namespace zorelik;

// Runs three converters of user-typed text, StrToInt, StrToTime and StrToDate, over tables of
// inputs and compares each result with an expected string. Each `_data` slot fills the table for
// the slot of the same name, which Qt Test then calls once per row. Both good and bad input pass
// through `outcome`, which turns a value or an AppError message into one string, so a row needs a
// single expected column. The exact wording of the messages is therefore under test too.
class ConversionsTest : public QObject {
    Q_OBJECT
  private slots:
    void integer_data();
    void integer();
    void time_data();
    void time();
    void date_data();
    void date();
};

// Either the converted value or the exact message of the error.
template <class F>
static QString outcome(F&& convert) {
    // An exception of another type is not turned into text here; it passes on to the caller.
    try {
        return convert();
    } catch (const AppError& e) {
        return QStringLiteral("error: ") + e.message();
    }
}

void ConversionsTest::integer_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // `%1` is filled with the row's own input, so the message must quote that text unchanged: "5 "
    // has to come back with its blank.
    const QString bad = QStringLiteral("error: '%1' is not a valid integer value");
    QTest::newRow("plain") << "42"
                           << "42";
    QTest::newRow("leading blanks and sign") << "   -3"
                                             << "-3";
    QTest::newRow("plus") << "+7"
                          << "7";
    QTest::newRow("hex") << "$F"
                         << "15";
    // The sign comes before the dollar, and hex digits may be lower case: 1a is 1*16 + 10 = 26,
    // then negated.
    QTest::newRow("hex lower, negative") << "-$1a"
                                         << "-26";
    QTest::newRow("max") << "2147483647"
                         << "2147483647";
    QTest::newRow("min") << "-2147483648"
                         << "-2147483648";
    // $80000000 is 2147483648, one more than the largest 32-bit int, so it is accepted with the
    // minus sign and refused without it in "hex over max".
    QTest::newRow("min in hex") << "-$80000000"
                                << "-2147483648";
    QTest::newRow("leading zeros") << "0007"
                                   << "7";
    QTest::newRow("over max") << "2147483648" << bad.arg("2147483648");
    QTest::newRow("hex over max") << "$80000000" << bad.arg("$80000000");
    QTest::newRow("huge") << "99999999999999999999" << bad.arg("99999999999999999999");
    QTest::newRow("empty") << "" << bad.arg("");
    QTest::newRow("letters") << "abc" << bad.arg("abc");
    // Blanks are accepted before the number but not after it, nor between sign and digits.
    QTest::newRow("trailing blank") << "5 " << bad.arg("5 ");
    QTest::newRow("sign only") << "-" << bad.arg("-");
    QTest::newRow("dollar only") << "$" << bad.arg("$");
    QTest::newRow("blank after sign") << "- 5" << bad.arg("- 5");
    QTest::newRow("decimal point") << "1.5" << bad.arg("1.5");
    // The input is the Cyrillic letter З, which looks like a 3 but must not count as a digit.
    QTest::newRow("cyrillic digit-like") << "З" << bad.arg("З");
}

void ConversionsTest::integer() {
    QFETCH(QString, text);
    QTEST(outcome([&] { return QString::number(StrToInt(text)); }), "expected");
}

void ConversionsTest::time_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString bad = QStringLiteral("error: '%1' is not a valid time");
    QTest::newRow("plain") << "08:30"
                           << "08:30";
    QTest::newRow("blank first digit") << " 8:30"
                                       << "08:30";
    // A blank in a digit's place counts as nothing, so ": 0" is minute 0.
    QTest::newRow("blank third digit") << "08: 0"
                                       << "08:00";
    QTest::newRow("midnight") << "00:00"
                              << "00:00";
    QTest::newRow("last minute") << "23:59"
                                 << "23:59";
    QTest::newRow("hour 24") << "24:00" << bad.arg("24:00");
    QTest::newRow("hour 25") << "25:00" << bad.arg("25:00");
    QTest::newRow("minute 60") << "12:60" << bad.arg("12:60");
    // The blank does not shift the digit to the tens: "1 " is hour 1, not 10.
    QTest::newRow("blank inside hours") << "1 :30"
                                        << "01:30";
    // The length is right, but the colon stands fourth instead of third.
    QTest::newRow("digits split by blank") << "1 2:3" << bad.arg("1 2:3");
    QTest::newRow("no colon") << "08300" << bad.arg("08300");
    // One blank per pair is accepted, while a pair with no digit at all is an error, not zero.
    QTest::newRow("minutes missing") << "08:  " << bad.arg("08:  ");
    QTest::newRow("letters") << "ab:cd" << bad.arg("ab:cd");
    QTest::newRow("empty") << "" << bad.arg("");
    QTest::newRow("only colon") << "  :  " << bad.arg("  :  ");
}

void ConversionsTest::time() {
    QFETCH(QString, text);
    QTEST(outcome([&] { return StrToTime(text).toString(u"HH:mm"); }), "expected");
}

void ConversionsTest::date_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // This message is in Russian and doubles the quotes around the input, unlike those for
    // integers and times.
    const QString bad = QStringLiteral("error: ''%1'' - неверная дата");
    QTest::newRow("plain") << "01.02.2000"
                           << "2000-02-01";
    QTest::newRow("leap day") << "29.02.2000"
                              << "2000-02-29";
    // 1900 divides by 100 but not by 400, so it has no leap day; 2000 divides by 400 and has one.
    QTest::newRow("no leap day") << "29.02.1900" << bad.arg("29.02.1900");
    QTest::newRow("separators not looked at") << "01/02/2000"
                                              << "2000-02-01";
    QTest::newRow("blank in day") << " 1.02.2000"
                                  << "2000-02-01";
    QTest::newRow("year 1") << "01.01.0001"
                            << "0001-01-01";
    QTest::newRow("year 0") << "01.01.0000" << bad.arg("01.01.0000");
    QTest::newRow("month 13") << "01.13.2000" << bad.arg("01.13.2000");
    QTest::newRow("day 32") << "32.01.2000" << bad.arg("32.01.2000");
    // Empty input gives a null date without an error, whereas the integer and time conversions
    // refuse it. The same holds for a field with just its dots, but not once some part is filled
    // in.
    QTest::newRow("empty") << ""
                           << "null";
    QTest::newRow("left blank in the field") << "  .  .    "
                                             << "null";
    QTest::newRow("day missing") << "  .02.2000" << bad.arg("  .02.2000");
    QTest::newRow("letters") << "ab.cd.efgh" << bad.arg("ab.cd.efgh");
    // The text has to be ten characters long: this one has eleven, and "1.2.2000" has eight.
    QTest::newRow("too long") << "01.02.20000" << bad.arg("01.02.20000");
    QTest::newRow("short") << "1.2.2000" << bad.arg("1.2.2000");
}

void ConversionsTest::date() {
    QFETCH(QString, text);
    QTEST(outcome([&] {
              const QDate d = StrToDate(text);
              // A null QDate would print as an empty string, so it is spelled out to make the
              // expected column explicit.
              return d.isNull() ? QStringLiteral("null") : d.toString(Qt::ISODate);
          }),
          "expected");
}

QTEST_APPLESS_MAIN(ConversionsTest)
#include "tst_Conversions.moc"
