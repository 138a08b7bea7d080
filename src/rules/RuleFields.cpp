// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/RuleFields.h"

#include "rules/AppError.h"
#include "rules/Conversions.h"
#include "rules/RuleText.h"

namespace zorelik {

namespace {

// Splits a rule's text into fields and joins them back. The step readers share only the caller's
// pos, each starting where the one before stopped, so they must be called in field order.
// ReadRuleFields makes the whole pass itself, converting numbers as it goes, and WriteRuleFields
// puts the fields back in that order. The field conversions try plain digits first and leave other
// forms to the conversions that throw.
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
// Both characters must exist and be digits, which callers check first. "0830" at 2 gives 30.
int TwoDigits(QStringView t, qsizetype at) {
    return (t[at].unicode() - u'0') * 10 + (t[at + 1].unicode() - u'0');
}

}  // namespace

// A field of fewer than four characters never converts.
QTime FieldToTime(QStringView field) {
    if (field.size() >= 4 && IsDigit(field[0]) && IsDigit(field[1]) && IsDigit(field[2]) &&
        IsDigit(field[3])) {
        const QTime t(TwoDigits(field, 0), TwoDigits(field, 2), 0);
        // "2475" is all digits but no time, so it goes on to StrToTime, which throws with '24:75'.
        if (t.isValid()) return t;
    }
    const QString text = field.left(2).toString() + QLatin1Char(':') + field.mid(2, 2).toString();
    // Without this test "083" would become "08:3" and pass StrToTime as 08:03.
    if (field.size() < 4) {
        throw AppError(QStringLiteral("'%1' is not a valid time").arg(text));
    }
    return StrToTime(text);
}

QDate FieldToDate(QStringView field) {
    // Characters 3 and 6 are not looked at, just as in StrToDate, so both ways accept the same
    // separators.
    if (field.size() == 10 && IsDigit(field[0]) && IsDigit(field[1]) && IsDigit(field[3]) &&
        IsDigit(field[4]) && IsDigit(field[6]) && IsDigit(field[7]) && IsDigit(field[8]) &&
        IsDigit(field[9])) {
        const QDate d(TwoDigits(field, 6) * 100 + TwoDigits(field, 8), TwoDigits(field, 3),
                      TwoDigits(field, 0));
        if (d.isValid() && d.year() >= 1) return d;
    }
    return StrToDate(field.toString());
}

int FieldToInt(QStringView field) {
    if (field.size() == 1 && IsDigit(field[0])) return field[0].unicode() - u'0';
    return StrToInt(field.toString());
}

RuleRow ReadRuleRow(const QString& text) {
    int pos = 1;
    RuleRow row;
    row.name = ExtractField(text, pos, u",");
    row.enabled = ExtractField(text, pos, u",") == u"T";
    return row;
}

bool ReadEnabledMark(QStringView text, int& pos) {
    // The name is dropped; the call is needed to move pos to the mark.
    ExtractFieldView(text, pos, u",");
    return ExtractFieldView(text, pos, u",") == u"T";
}

FieldPair ReadTimeFields(QStringView text, int& pos) {
    // Read in its own statement because it leaves pos at the second half of the pair.
    const QStringView from = ExtractFieldView(text, pos, u"-");
    return {from, ExtractFieldView(text, pos, u",")};
}

QStringView ReadPeriodField(QStringView text, int& pos) {
    return ExtractFieldView(text, pos, u":");
}

QStringView ReadDaysField(QStringView text, int& pos) {
    return ExtractFieldView(text, pos, u",");
}

FieldPair ReadDateFields(QStringView text, int& pos) {
    const QStringView from = ExtractFieldView(text, pos, u"-");
    return {from, ExtractFieldView(text, pos, u",")};
}

void SkipToSignal(const QString& text, int& pos) {
    ExtractField(text, pos, u",");
    ExtractField(text, pos, u",");
    // The time pair is passed as one field, since its "-" is no separator here.
    ExtractField(text, pos, u",");
    ExtractField(text, pos, u":");
    // Days and a date pair both end at a comma, so the period need not be known.
    ExtractField(text, pos, u",");
}

std::optional<QString> ReadSignal(const QString& text, int& pos) {
    // An off signal ends at a comma ("0,"), one that is on at a colon ("1:file,"). Either way pos
    // has passed the mark, so after an off signal the repetition is next.
    if (ExtractField(text, pos, u",:") != u"1") return std::nullopt;
    return ExtractField(text, pos, u",");
}

std::optional<RepetitionFields> ReadRepetition(const QString& text, int& pos) {
    if (ExtractField(text, pos, u",:") != u"1") return std::nullopt;
    RepetitionFields r;
    r.times = ExtractField(text, pos, u";");
    r.minutes = ExtractField(text, pos, u",");
    return r;
}

void SkipToAction(const QString& text, int& pos) {
    // These calls matter for pos alone. The signal and repetition have data only when on, so a
    // fixed number of skips would not do.
    SkipToSignal(text, pos);
    ReadSignal(text, pos);
    ReadRepetition(text, pos);
}

bool ReadActionIsTV(const QString& text, int& pos) {
    // Compared as text, so a malformed action number counts as not TV instead of throwing.
    return ExtractField(text, pos, u":") == u"0";
}

QString ReadChannel(const QString& text, int& pos) {
    return ExtractField(text, pos, u"");
}

CommandFields ReadCommand(const QString& text, int& pos) {
    CommandFields c;
    // pos counts from 1, the index from 0; a pos below 1 is taken as the start.
    const int start = pos < 1 ? 0 : pos - 1;
    if (start < text.size() && text[start] == u'"') {
        // With no closing quote the text is split at the first blank like an unquoted one.
        if (const qsizetype close = text.indexOf(u'"', start + 1); close > start) {
            c.program = text.mid(start + 1, close - start - 1);
            // The parameters begin after the blank that follows the closing quote.
            int after = int(close) + 2;
            // close + 2 is the 1-based position just after the quote. For "/a b" -x read from 1,
            // close is 5, after is 7, and the blank there moves it to 8, the "-". A quote ending
            // the text puts after past the size, hence the bound.
            if (after <= text.size() && text[after - 1] == u' ') ++after;
            pos = after;
            c.parameters = ExtractField(text, pos, u"");
            return c;
        }
    }
    c.program = ExtractField(text, pos, u" ");
    c.parameters = ExtractField(text, pos, u"");
    return c;
}

RuleFields ReadRuleFields(const QString& text) {
    // 5 becomes 1, while 0 and negative numbers stay; a negative one takes the non-zero branches
    // below.
    auto choice = [](int n) { return n > 1 ? 1 : n; };
    RuleFields r;
    int pos = 1;
    r.name = ExtractField(text, pos, u",");
    r.enabled = ExtractField(text, pos, u",") == u"T";
    r.timeFrom = ExtractField(text, pos, u"-");
    r.timeTo = ExtractField(text, pos, u",");
    r.period = choice(StrToInt(ExtractField(text, pos, u":")));
    // Only the chosen period's fields are filled; the others stay empty.
    if (r.period == 0) {
        r.days = ExtractField(text, pos, u",");
    } else {
        r.dateFrom = ExtractField(text, pos, u"-");
        r.dateTo = ExtractField(text, pos, u",");
    }
    r.signalOn = ExtractField(text, pos, u",:") == u"1";
    if (r.signalOn) r.waveFile = ExtractField(text, pos, u",");
    r.repeat = ExtractField(text, pos, u",:") == u"1";
    if (r.repeat) {
        r.timesAmount = StrToInt(ExtractField(text, pos, u";"));
        r.minutesBetween = StrToInt(ExtractField(text, pos, u","));
    }
    r.action = choice(StrToInt(ExtractField(text, pos, u",:")));
    // Taken as it stands, so commas, colons and quotes in a command line are kept.
    const QString rest = text.mid(pos - 1);
    if (r.action == 0)
        r.channel = StrToInt(rest);
    else
        r.commandLine = rest;
    return r;
}

QString WriteRuleFields(const RuleFields& r) {
    // A daily rule comes out as "News,T,0830-0900,0:1111100,0,1:3;10,0:5": signal off, three times
    // ten minutes apart, channel 5.
    QString text =
        r.name + u',' + (r.enabled ? u'T' : u'F') + u',' + r.timeFrom + u'-' + r.timeTo + u',';
    text += QString::number(r.period) + u':';
    if (r.period == 0) {
        text += r.days;
    } else {
        text += r.dateFrom + u'-' + r.dateTo;
    }
    text += u',';
    // A file name held while the signal is off is not written, so it reads back empty.
    text += r.signalOn ? QStringLiteral("1:") + r.waveFile : QStringLiteral("0");
    text += u',';
    text += r.repeat ? QStringLiteral("1:%1;%2").arg(r.timesAmount).arg(r.minutesBetween)
                     : QStringLiteral("0");
    text += u',' + QString::number(r.action) + u':';
    text += r.action == 0 ? QString::number(r.channel) : r.commandLine;
    return text;
}

}  // namespace zorelik
