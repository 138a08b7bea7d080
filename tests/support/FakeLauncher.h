// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ShellLauncher.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>

namespace zorelik::test {

// Records every launch instead of starting anything. Each launch gets a made-up pid that
// runs until the test ends it; a test may give it descendants.
class FakeLauncher : public ShellLauncher {
  public:
    struct Launch {
        QString file, parameters, workingDir;
        bool operator==(const Launch&) const = default;
    };
    ProcessId ShellLaunch(const QString& file, const QString& parameters,
                          const QString& workingDir) override {
        launches.push_back({file, parameters, workingDir});
        if (!failure.isEmpty()) return 0;
        const ProcessId pid = nextPid++;
        live.insert(pid);
        if (onLaunch) onLaunch(launches.back());
        return pid;
    }
    QString lastFailure() const override { return failure; }
    bool running(ProcessId child) override { return live.contains(child); }
    bool startedBy(ProcessId process, ProcessId child) override {
        if (!live.contains(child)) return false;
        for (ProcessId p = process; p != 0; p = parents.value(p)) {
            if (p == child) return true;
        }
        return false;
    }
    bool terminate(ProcessId child) override {
        if (!live.contains(child)) return false;
        terminated << child;
        return true;
    }
    ProcessId lastPid() const { return nextPid - 1; }

    QList<Launch> launches;
    QString failure;  // when set, every start fails with it
    std::function<void(const Launch&)> onLaunch;
    ProcessId nextPid = 5001;
    QSet<ProcessId> live;                // started and not yet ended
    QMap<ProcessId, ProcessId> parents;  // descendants of started children
    QList<ProcessId> terminated;
};

}  // namespace zorelik::test
