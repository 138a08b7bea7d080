#include "rules/RuleText.h"

namespace zorelik {

QString ExtractField(const QString& text, int& position, QStringView delimiters) {
    const int length = int(text.size());
    if (position > length) return {};  // past the end: empty, position stays
    const int start = position < 1 ? 0 : position - 1;
    int i = start;
    while (i < length && !delimiters.contains(text[i])) ++i;
    position = i < length ? i + 2 : length + 1;
    return text.mid(start, i - start);
}

QString NewRuleText(int n) {
    return QStringLiteral("Правило ") + QString::number(n) +
           QStringLiteral(",F,0000-2359,0:1111111,0,0,1:");
}

bool SetRuleEnabled(QString& text, bool enabled) {
    int position = 1;
    ExtractField(text, position, u",");
    if (position > text.size()) return false;  // no "," after the name, or nothing after it
    text[position - 1] = enabled ? u'T' : u'F';
    return true;
}

}  // namespace zorelik
