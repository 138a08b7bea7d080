#pragma once

#include <QString>

namespace zorelik {

// Starts a program (or opens a file with the desktop's default application) and returns at
// once; never waits for it, never reports a failure to start in a window.
class ShellLauncher {
  public:
    virtual ~ShellLauncher() = default;
    // parameters: one text, split into arguments like a POSIX shell splits words (quotes and
    // backslashes honoured, nothing expanded). workingDir empty: the program's own.
    virtual void ShellLaunch(const QString& file, const QString& parameters,
                             const QString& workingDir) = 0;
};

}  // namespace zorelik
