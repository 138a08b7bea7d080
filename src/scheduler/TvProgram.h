// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProcessId.h"
#include "platform/TopLevelWindows.h"

#include <QString>
#include <vector>

namespace zorelik {

class ShellLauncher;

// The TV program of the rules whose action is the TV: started on a rule's channel through the
// hand-over file beside it, and closed when the rule's window ends. Per rule it keeps the
// program that rule's last firing started, so that the stop closes that one first.
class TvProgram {
  public:
    TvProgram(ShellLauncher& launcher, TopLevelWindows& windows);

    // Writes the channel into the hand-over file beside tvPath (not empty), then starts the
    // program there. Returns the program started, or 0 when it did not start (the launcher's
    // lastFailure() says why). Throws AppError when the hand-over file may not or cannot be
    // written.
    ProcessId Start(const QString& tvPath, const QString& channel);
    // The firing of rule started tv.
    void startedFor(int rule, ProcessId tv);
    // The stop of rule, a TV rule: the program its firing started, while it runs, closes a
    // window of the title that belongs to it (or ends when no window bears the title);
    // otherwise the last window of the title is closed.
    void Stop(int rule, const QString& tvTitle);
    // Rule s has been deleted: what the later rules started moves along with them.
    void RuleDeleted(int s);

    // The TV hand-over file beside the program: its extension replaced by (or given) ".MSG".
    static QString HandOverFileName(const QString& tvPath);
    // The folder of a program path, up to and including its last "/"; empty when it has none.
    static QString FolderOf(const QString& path);
    // The title comparison: only Latin a-z are upper-cased; an empty title never matches.
    static bool TitleMatches(const QString& title, const QString& tvTitle);

    WindowId TVWindow = 0;

  private:
    // False when windows of the title are there but none of ours: the title alone decides
    // then.
    bool StopOwnTVProgram(const QString& tvTitle, ProcessId ours);
    void FindTVWindow(const QString& tvTitle);

    ShellLauncher& launcher_;
    TopLevelWindows& windows_;
    // Per rule, the TV program its last firing started (0: none); moves with its rule.
    std::vector<ProcessId> started_;
};

}  // namespace zorelik
