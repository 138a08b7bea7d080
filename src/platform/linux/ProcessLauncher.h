// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ShellLauncher.h"

#include <sys/types.h>
#include <QSocketNotifier>
#include <map>
#include <memory>

namespace zorelik {

// Starts programs directly with posix_spawn, never through a shell, each in a session of its
// own; a finished child is reaped as soon as it ends, so none is left a zombie. A file that
// is not an executable program (a document, a folder, a URL) is opened with the desktop's
// default application through xdg-open. Failures go to stderr and to lastFailure. A child is known
// as ours (running, startedBy, terminate) from its start until it has been reaped: till then its
// pid cannot name another process.
class ProcessLauncher : public ShellLauncher {
  public:
    ProcessLauncher() = default;
    ProcessLauncher(const ProcessLauncher&) = delete;
    ProcessLauncher& operator=(const ProcessLauncher&) = delete;
    ~ProcessLauncher() override;

    ProcessId ShellLaunch(const QString& file, const QString& parameters,
                          const QString& workingDir) override;
    bool running(ProcessId child) override;
    bool startedBy(ProcessId process, ProcessId child) override;
    bool terminate(ProcessId child) override;
    QString lastFailure() const override { return lastFailure_; }

  private:
    ProcessId spawn(const QString& program, const QStringList& args, const QString& workingDir,
                    const QString& shownName);
    ProcessId openWithDesktop(const QString& target, const QString& workingDir);
    void reapWhenDone(pid_t pid);
    // On stderr in English, and for the user in lastFailure.
    void fail(const QString& log, const QString& shown);

    QString lastFailure_;

    // Children not yet reaped, each watched through a pidfd (the notifier's socket).
    std::map<pid_t, std::unique_ptr<QSocketNotifier>> running_;
};

}  // namespace zorelik
