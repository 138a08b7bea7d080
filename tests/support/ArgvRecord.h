// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace zorelik::test {

// What the argv recorder (ArgvRecorder.cpp, the target argv_recorder) wrote to the file named
// by ZORELIK_ARGV_OUT: its working folder, then its arguments.
struct ArgvRecord {
    bool found = false;  // the file was there to read
    QString cwd;
    QStringList args;
};

ArgvRecord ReadArgvRecord(const QString& path);

}  // namespace zorelik::test
