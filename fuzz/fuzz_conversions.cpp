// SPDX-License-Identifier: GPL-3.0-or-later
// The three conversions on any text: each gives a value or an AppError whose message is the
// program's own wording with the text in it; a value agrees with a reading made independently.

#include "FuzzSupport.h"
#include "rules/AppError.h"
#include "rules/Conversions.h"

#include <QRegularExpression>
#include <optional>

using namespace zorelik;
using zorelik::fuzz::Check;

namespace {

template <class T, class F>
std::optional<T> Convert(F&& convert, const QString& expectedMessage) {
    try {
        return convert();
    } catch (const AppError& e) {
        Check(e.message() == expectedMessage, "conversion error message",
              e.message() + QStringLiteral(" != ") + expectedMessage);
        return std::nullopt;
    }
}

// Leading blanks, a sign, then decimal digits or "$" and hex digits, and nothing else.
void CheckInteger(const QString& text) {
    const auto value = Convert<int>([&] { return StrToInt(text); },
                                    QStringLiteral("'%1' is not a valid integer value").arg(text));
    static const QRegularExpression form(QStringLiteral("\\A *([+-]?)(\\$[0-9A-Fa-f]+|[0-9]+)\\z"));
    const auto m = form.match(text);
    std::optional<qint64> expected;
    if (m.hasMatch()) {
        QString digits = m.captured(2);
        const bool hex = digits.startsWith(u'$');
        if (hex) digits.remove(0, 1);
        while (digits.size() > 1 && digits.front() == u'0') digits.remove(0, 1);
        bool ok = false;
        const qint64 magnitude = digits.size() <= 16 ? digits.toLongLong(&ok, hex ? 16 : 10) : 0;
        const qint64 v = m.captured(1) == u"-" ? -magnitude : magnitude;
        if (ok && v >= INT32_MIN && v <= INT32_MAX) expected = v;
    }
    Check(value.has_value() == expected.has_value(), "integer accepted exactly in its form", text);
    if (value) Check(*value == *expected, "integer value", text);
}

// Blanks around two runs of digits separated by ":", hours 0..23, minutes 0..59.
void CheckTime(const QString& text) {
    const auto value = Convert<QTime>([&] { return StrToTime(text); },
                                      QStringLiteral("'%1' is not a valid time").arg(text));
    static const QRegularExpression form(QStringLiteral("\\A *([0-9]+) *: *([0-9]+) *\\z"));
    const auto m = form.match(text);
    // Five characters, the form the readers build, hold at most four digits in a run.
    if (text.size() <= 5 && m.hasMatch() && m.captured(1).toInt() <= 23 &&
        m.captured(2).toInt() <= 59)
        Check(value.has_value(), "a valid short time is accepted", text);
    if (!value) return;
    Check(value->isValid() && value->second() == 0 && value->msec() == 0, "time is a whole minute",
          text);
    Check(m.hasMatch(), "time accepted only in its form", text);
    Check(m.captured(1).toInt() == value->hour() && m.captured(2).toInt() == value->minute(),
          "time value", text);
}

// Day in characters 1-2, month in 4-5, year in 7-10, blanks dropped; empty means no date.
void CheckDate(const QString& text) {
    const auto value = Convert<QDate>([&] { return StrToDate(text); },
                                      QStringLiteral("''%1'' - неверная дата").arg(text));
    if (!value) return;
    if (value->isNull()) {
        Check(!text.contains(QRegularExpression(QStringLiteral("[^ .]"))),
              "only an empty date is no date", text);
        return;
    }
    Check(text.size() <= 10 && value->isValid() && value->year() >= 1 && value->year() <= 9999,
          "date in range", text);
    auto number = [&](int from, int count) {
        QString digits = text.mid(from, count);
        digits.remove(u' ');
        return digits.toInt();
    };
    Check(number(0, 2) == value->day() && number(3, 2) == value->month() &&
              number(6, 4) == value->year(),
          "date parts", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::TextFrom(data, size);
    CheckInteger(text);
    CheckTime(text);
    CheckDate(text);
    // The reader builds "HH:MM" from the first four characters of a time field.
    if (text.size() >= 4) CheckTime(text.left(2) + u':' + text.mid(2, 2));
    return 0;
}
