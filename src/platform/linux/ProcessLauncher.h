#pragma once

#include "platform/ShellLauncher.h"

namespace zorelik {

// Starts programs directly, never through a shell, detached so that no child is left behind
// as a zombie. A file that is not an executable program (a document, a folder, a URL) is
// opened with the desktop's default application through xdg-open. Failures go to stderr.
class ProcessLauncher : public ShellLauncher {
  public:
    void ShellLaunch(const QString& file, const QString& parameters,
                     const QString& workingDir) override;
};

}  // namespace zorelik
