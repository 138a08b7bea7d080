// SPDX-License-Identifier: GPL-3.0-or-later
// Any text as a rule: every reader's sequence of ExtractField calls stays inside the text, each
// field is the run of the text it stands for, and the conversions that the readers apply give
// a value or the program's error. Switching the enabled mark keeps the length.

#include "FuzzSupport.h"
#include "rules/AppError.h"
#include "rules/Conversions.h"
#include "rules/RuleText.h"

using namespace zorelik;
using zorelik::fuzz::Check;

namespace {

// Reads a text field by field and checks every call against the text.
class Reader {
  public:
    explicit Reader(const QString& text) : text_(text) {}

    QString next(QStringView delimiters) {
        const int before = position_;
        const QString field = ExtractField(text_, position_, delimiters);
        const int length = int(text_.size());
        Check(position_ >= before && position_ <= length + 1, "position stays inside", text_);
        if (before > length) {
            Check(field.isEmpty() && position_ == before, "past the end nothing moves", text_);
            return field;
        }
        Check(QStringView(text_).mid(before - 1, field.size()) == field, "field is the text's run",
              text_);
        for (QChar c : field) Check(!delimiters.contains(c), "no delimiter inside a field", text_);
        const int end = before - 1 + int(field.size());
        if (end < length) {
            Check(delimiters.contains(text_[end]) && position_ == end + 2,
                  "stops past its delimiter", text_);
        } else {
            Check(position_ == length + 1, "runs to the end", text_);
        }
        return field;
    }

    // What was read so far, with the delimiters between, is the text's beginning.
    bool consumedWhole() const { return position_ == text_.size() + 1; }

  private:
    const QString& text_;
    int position_ = 1;
};

template <class F>
void Converts(F&& convert, const QString& messageStart) {
    try {
        convert();
    } catch (const AppError& e) {
        Check(e.message().startsWith(messageStart), "conversion error message", e.message());
    }
}

// "HH:MM" from the first four characters of a time field.
QString TimeText(const QString& field) {
    return field.left(2) + u':' + field.mid(2, 2);
}

void LoadReader(const QString& text) {
    Reader r(text);
    r.next(u",");  // the row's text
    r.next(u",");  // Enabled
}

void CheckRulesReader(const QString& text) {
    Reader r(text);
    r.next(u",");
    if (r.next(u",") != u"T") return;
    const QString from = r.next(u"-"), to = r.next(u",");
    Converts([&] { StrToTime(TimeText(from)); }, u"'"_qs);
    Converts([&] { StrToTime(TimeText(to)); }, u"'"_qs);
    int period = -1;
    Converts([&] { period = StrToInt(r.next(u":")); }, u"'"_qs);
    if (period == 0) {
        r.next(u",");
    } else if (period == 1) {
        const QString dateFrom = r.next(u"-"), dateTo = r.next(u",");
        Converts([&] { StrToDate(dateFrom); }, u"''"_qs);
        Converts([&] { StrToDate(dateTo); }, u"''"_qs);
    }
}

// FireRule, StopRule and ShowRule share the tail from the signal on.
void SignalToAction(Reader& r, QStringView actionDelimiters, bool showRule) {
    if (r.next(u",:") == u"1") r.next(u",");  // WaveFile
    if (r.next(u",:") == u"1") {
        const QString times = r.next(u";"), minutes = r.next(u",");
        Converts([&] { StrToInt(times); }, u"'"_qs);
        Converts([&] { StrToInt(minutes); }, u"'"_qs);
    }
    const QString action = r.next(actionDelimiters);
    if (showRule) Converts([&] { StrToInt(action); }, u"'"_qs);
}

void FireRuleReader(const QString& text) {
    Reader r(text);
    r.next(u",");
    r.next(u",");
    r.next(u",");  // both times as one field
    r.next(u":");
    r.next(u",");  // the period data as one field
    SignalToAction(r, u":", false);
    const QString rest = r.next(u"");
    Check(r.consumedWhole(), "the command line runs to the end", text);
    // Program and parameters: the first blank splits them.
    const qsizetype blank = rest.indexOf(u' ');
    const QString program = blank < 0 ? rest : rest.left(blank);
    const QString parameters = blank < 0 ? QString() : rest.mid(blank + 1);
    Check(blank < 0 ? program == rest : program + u' ' + parameters == rest, "split at a blank",
          text);
}

void StopRuleReader(const QString& text) {
    Reader r(text);
    r.next(u",");
    r.next(u",");
    r.next(u",");
    r.next(u":");
    r.next(u",");
    SignalToAction(r, u":", false);
}

void ShowRuleReader(const QString& text) {
    Reader r(text);
    r.next(u",");
    r.next(u",");
    r.next(u"-");
    r.next(u",");
    const QString period = r.next(u":");
    if (period == u"0") {
        r.next(u",");
    } else {
        r.next(u"-");
        r.next(u",");
    }
    SignalToAction(r, u",:", true);
    r.next(u"");
    Check(r.consumedWhole(), "the action data runs to the end", text);
}

void EnabledSwitch(const QString& text) {
    for (bool on : {true, false}) {
        QString t = text;
        const bool had = SetRuleEnabled(t, on);
        Check(t.size() == text.size(), "switching keeps the length", text);
        int differ = 0;
        for (qsizetype i = 0; i < t.size(); ++i) differ += t[i] != text[i];
        Check(differ <= 1 && (had || differ == 0), "switching changes one character", text);
        if (had) {
            int position = 1;
            ExtractField(t, position, u",");
            Check(ExtractField(t, position, u",").startsWith(on ? u'T' : u'F'), "the mark is set",
                  text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::TextFrom(data, size);
    LoadReader(text);
    CheckRulesReader(text);
    FireRuleReader(text);
    StopRuleReader(text);
    ShowRuleReader(text);
    EnabledSwitch(text);
    return 0;
}
