// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ShellWords.h"

namespace zorelik {

// Walks the text once, building one word at a time and closing it at an unquoted blank, tab or
// newline. Quotes do not end a word, so a"b c"d comes out as the single word ab cd.
QStringList SplitShellWords(const QString& text) {
    QStringList words;
    QString word;
    bool inWord = false;  // also true for an empty quoted word
    const qsizetype n = text.size();
    for (qsizetype k = 0; k < n; ++k) {
        const QChar c = text[k];
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord) words << word;
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == u'\\') {
            if (k + 1 < n) {
                ++k;
                if (text[k] != u'\n') word += text[k];  // backslash-newline joins lines
            } else {
                // A backslash at the very end has nothing to escape and stays in the word.
                word += c;
            }
        } else if (c == u'\'') {
            for (++k; k < n && text[k] != u'\''; ++k) word += text[k];
        } else if (c == u'"') {
            for (++k; k < n && text[k] != u'"'; ++k) {
                // Before other characters the backslash is kept: "a\b" gives a\b, while "a\$b"
                // gives a$b.
                if (text[k] == u'\\' && k + 1 < n &&
                    QStringView(u"$`\"\\\n").contains(text[k + 1])) {
                    ++k;
                    if (text[k] == u'\n') continue;
                }
                word += text[k];
            }
        } else {
            word += c;
        }
    }
    if (inWord) words << word;
    return words;
}

}  // namespace zorelik
