// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/Conversions.h"

#include "rules/AppError.h"

#include <limits>

namespace zorelik {
namespace {

// Turns text into integers, times and dates, and throws AppError quoting the whole input when a
// text does not convert. The three conversions walk the text by index, share no state and can be
// called in any order. Decimal digits are the ASCII ones only, so those of other scripts are
// refused.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c) {
    if (isDigit(c)) return c.unicode() - u'0';
    // 'F' is 0x46, becomes 0x66 and gives 15.
    const char16_t u = c.unicode() | 0x20;  // Latin letters to lower case
    return (u >= u'a' && u <= u'f') ? u - u'a' + 10 : -1;
}

[[noreturn]] void notAnInteger(const QString& text) {
    throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

}  // namespace

int StrToInt(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    const bool hex = i < n && text[i] == u'$';
    if (hex) ++i;
    // Nothing is left to convert: an empty text, blanks alone, or a sign or "$" with no digit
    // after it.
    if (i == n) notAnInteger(text);

    // The magnitude may reach 2^31 for the most negative value; anything beyond fails.
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    qint64 value = 0;
    for (; i < n; ++i) {
        const int digit =
            hex ? hexValue(text[i]) : (isDigit(text[i]) ? text[i].unicode() - u'0' : -1);
        if (digit < 0) notAnInteger(text);
        value = value * (hex ? 16 : 10) + digit;
        // Checked after every digit, so value never exceeds 2^31 before the next step and cannot
        // overflow 64 bits. "2147483648" fails here, "-2147483648" passes.
        if (value > limit) notAnInteger(text);
    }
    return int(negative ? -value : value);
}

QTime StrToTime(const QString& text) {
    auto fail = [&]() -> QTime {
        throw AppError(QStringLiteral("'%1' is not a valid time").arg(text));
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i] == u' ') ++i;
    };
    auto number = [&](int& out) {
        skipBlanks();
        const qsizetype start = i;
        out = 0;
        // Stops after four digits, so out stays small; a fifth digit makes the next check fail.
        while (i < n && isDigit(text[i]) && i - start < 4)
            out = out * 10 + (text[i++].unicode() - u'0');
        if (i == start || (i < n && isDigit(text[i]))) return false;
        skipBlanks();
        return true;
    };
    int hours = 0, minutes = 0;
    if (!number(hours) || i >= n || text[i] != u':') return fail();
    ++i;
    // The minutes must end the text, so "08:30:00" fails.
    if (!number(minutes) || i != n) return fail();
    if (hours > 23 || minutes > 59) return fail();
    return QTime(hours, minutes);
}

QDate StrToDate(const QString& text) {
    auto fail = [&]() -> QDate {
        throw AppError(QStringLiteral("''%1'' - неверная дата").arg(text));
    };
    // Only blanks and the two separators: a date left empty, which sets no date at all.
    bool empty = true;
    for (QChar c : text)
        if (c != u' ' && c != u'.') empty = false;
    if (empty) return QDate();
    // Comes after the empty test, so a longer run of blanks and dots still gives the null date.
    if (text.size() > 10) return fail();

    // Day in characters 1-2, month in 4-5, year in 7-10; blanks among them dropped.
    auto part = [&](int from, int count, int& out) {
        out = 0;
        int digits = 0;
        for (int k = from; k < from + count && k < text.size(); ++k) {
            // A blank takes up its place but adds no digit: " 5.03.2024" has day 5.
            if (text[k] == u' ') continue;
            if (!isDigit(text[k])) return false;
            out = out * 10 + (text[k].unicode() - u'0');
            ++digits;
        }
        return digits > 0;
    };
    int d = 0, m = 0, y = 0;
    // A short year is taken literally: "01.02.24" is in the year 24.
    if (!part(0, 2, d) || !part(3, 2, m) || !part(6, 4, y) || y < 1) return fail();
    const QDate date(y, m, d);
    return date.isValid() ? date : fail();
}

}  // namespace zorelik
