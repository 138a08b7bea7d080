// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProcessId.h"

#include <QString>

namespace zorelik {

// Starts a program (or opens a file with the desktop's default application) and returns at
// once; never waits for it, never shows a window of its own: why a start failed is left in
// lastFailure for the caller to tell.
class ShellLauncher {
  public:
    virtual ~ShellLauncher() = default;
    // parameters: one text, split into arguments like a POSIX shell splits words (quotes and
    // backslashes honoured, nothing expanded). workingDir empty: the program's own.
    // Returns the started child, or 0 when nothing was started.
    virtual ProcessId ShellLaunch(const QString& file, const QString& parameters,
                                  const QString& workingDir) = 0;
    // Why the last ShellLaunch started nothing, worded for the user and naming the path;
    // empty when it started, or when the launcher cannot tell.
    virtual QString lastFailure() const { return {}; }

    // The questions below are about a child this launcher started and has not yet seen end;
    // for any other process they answer no and do nothing, so that no foreign process is
    // ever signalled. A launcher that keeps no track of its children answers no to all.

    // Whether that child still runs.
    virtual bool running(ProcessId /*child*/) { return false; }
    // Whether process is that child, or one of its descendants while the child runs.
    virtual bool startedBy(ProcessId /*process*/, ProcessId /*child*/) { return false; }
    // SIGTERM to the child and to its process group; false when it is no longer ours.
    virtual bool terminate(ProcessId /*child*/) { return false; }
};

}  // namespace zorelik
