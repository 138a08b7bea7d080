// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's word splitting: any text splits without fault, and any list of arguments,
// quoted in any of the three ways a shell user quotes (single quotes, double quotes,
// backslashes) and joined with blanks, splits back into exactly that list.

#include "FuzzSupport.h"
#include "platform/linux/ShellWords.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace zorelik;
using zorelik::fuzz::Check;

namespace {

QString SingleQuoted(const QString& word) {
    QString out = QStringLiteral("'");
    for (QChar c : word) out += c == u'\'' ? QStringLiteral("'\\''") : QString(c);
    return out + u'\'';
}

QString DoubleQuoted(const QString& word) {
    QString out = QStringLiteral("\"");
    for (QChar c : word) {
        if (QStringView(u"$`\"\\").contains(c)) out += u'\\';
        out += c;
    }
    return out + u'"';
}

// Every character but letters and digits escaped; a line break cannot be (backslash and line
// break join lines), so it goes in single quotes. An empty word needs quotes of some kind.
QString Escaped(const QString& word) {
    if (word.isEmpty()) return QStringLiteral("''");
    QString out;
    for (QChar c : word) {
        if (c == u'\n')
            out += QStringLiteral("'\n'");
        else if (c.isLetterOrNumber())
            out += c;
        else
            out += u'\\' + QString(c);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int style = in.ConsumeIntegralInRange(0, 3);
    const QString separator = in.ConsumeBool() ? QStringLiteral(" ") : QStringLiteral(" \t ");
    const QString text =
        fuzz::FromTypedBytes(QByteArray::fromStdString(in.ConsumeRemainingBytesAsString()));

    // Any text: the result, quoted again, splits to itself.
    const QStringList words = SplitShellWords(text);
    QStringList requoted;
    for (const QString& w : words) requoted << SingleQuoted(w);
    Check(SplitShellWords(requoted.join(u' ')) == words, "split words quote back", text);

    // The text's NUL-separated parts as an argument list, quoted and joined.
    const QStringList arguments = text.split(QChar(0));
    QStringList quoted;
    for (int k = 0; k < arguments.size(); ++k) {
        const int how = style == 3 ? k % 3 : style;
        quoted << (how == 0   ? SingleQuoted(arguments[k])
                   : how == 1 ? DoubleQuoted(arguments[k])
                              : Escaped(arguments[k]));
    }
    Check(SplitShellWords(quoted.join(separator)) == arguments, "quoted arguments arrive whole",
          quoted.join(separator));
    return 0;
}
