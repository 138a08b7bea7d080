// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ArgvRecord.h"

#include <QFile>

namespace zorelik::test {

// Splits the file at its NULs into the folder and the arguments; a file that can't be opened
// leaves found false.
ArgvRecord ReadArgvRecord(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> parts = f.readAll().split('\0');
    // Even an empty file splits into one part, so there is one to remove.
    parts.removeLast();  // after the last NUL
    ArgvRecord r;
    r.found = true;
    if (!parts.isEmpty()) r.cwd = QString::fromUtf8(parts.takeFirst());
    for (const QByteArray& p : parts) r.args << QString::fromUtf8(p);
    return r;
}

}  // namespace zorelik::test
