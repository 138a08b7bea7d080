// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/RuleText.h"

namespace zorelik {

QStringView ExtractFieldView(QStringView text, int& position, QStringView delimiters) {
    const int length = int(text.size());
    if (position > length) return {};  // past the end: empty, position stays
    // A position below 1 reads from the first character.
    const int start = position < 1 ? 0 : position - 1;
    int i = start;
    const auto isDelimiter = [&](QChar c) {
        for (QChar d : delimiters)
            if (c == d) return true;
        return false;
    };
    while (i < length && !isDelimiter(text[i])) ++i;
    // The delimiter sits at 0-based i, so i + 2 is the 1-based place after it: in "ab,c" the first
    // field leaves position at 4 and the second at 5, past the end.
    position = i < length ? i + 2 : length + 1;
    return text.mid(start, i - start);
}

QString ExtractField(const QString& text, int& position, QStringView delimiters) {
    return ExtractFieldView(text, position, delimiters).toString();
}

QString NewRuleText(int n) {
    return QStringLiteral("Правило ") + QString::number(n) +
           QStringLiteral(",F,0000-2359,0:1111111,0,0,1:");
}

bool SetRuleEnabled(QString& text, bool enabled) {
    int position = 1;
    // The field is read only to move position onto the mark: for "A,F" it becomes 3, so index 2 is
    // written.
    ExtractField(text, position, u",");
    if (position > text.size()) return false;  // no "," after the name, or nothing after it
    text[position - 1] = enabled ? u'T' : u'F';
    return true;
}

}  // namespace zorelik
