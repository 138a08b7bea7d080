// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ProcessTree.h"

#include <QByteArray>
#include <QFile>
#include <optional>

namespace zorelik {

namespace {

struct Stat {
    ProcessId parent = 0;
    ProcessId session = 0;
};

// /proc/<pid>/stat: "pid (name) state ppid pgrp session ..."; the name may hold blanks and
// parentheses, so the fields are counted from the last ")".
std::optional<Stat> ReadStat(ProcessId pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = f.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 4) return std::nullopt;
    bool parentOk = false, sessionOk = false;
    Stat s{fields[1].toLongLong(&parentOk), fields[3].toLongLong(&sessionOk)};
    if (!parentOk || !sessionOk) return std::nullopt;
    return s;
}

}  // namespace

bool DescendsFrom(ProcessId process, ProcessId ancestor) {
    if (process <= 0 || ancestor <= 1) return false;
    if (process == ancestor) return true;
    // A chain deeper than this is no player started for a rule.
    constexpr int MaxDepth = 64;
    ProcessId p = process;
    for (int depth = 0; depth < MaxDepth && p > 1; ++depth) {
        const std::optional<Stat> s = ReadStat(p);
        if (!s) return false;
        if (s->parent == ancestor || s->session == ancestor) return true;
        p = s->parent;
    }
    return false;
}

}  // namespace zorelik
