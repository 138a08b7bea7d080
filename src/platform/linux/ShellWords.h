// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace zorelik {

// Splits a parameter text into arguments the way a POSIX shell splits words: blanks, tabs and
// newlines separate; '...' is literal; "..." is literal but for \ before $ ` " \ and newline;
// a \ outside quotes takes the next character literally. Nothing is expanded and no other
// character is special. An unclosed quote runs to the end of the text.
QStringList SplitShellWords(const QString& text);

}  // namespace zorelik
