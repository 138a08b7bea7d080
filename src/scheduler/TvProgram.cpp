// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/TvProgram.h"

#include "platform/ShellLauncher.h"
#include "rules/AppError.h"
#include "rules/Profile.h"
#include "rules/RuleStore.h"

#include <algorithm>

namespace zorelik {

TvProgram::TvProgram(ShellLauncher& launcher, TopLevelWindows& windows)
    : launcher_(launcher), windows_(windows), started_(MaxRules, 0) {}

ProcessId TvProgram::Start(const QString& tvPath, const QString& channel) {
    const QString handOver = HandOverFileName(tvPath);
    // In a folder others can write (or their file), the channel is not the user's to give:
    // the TV program is not started on what someone else may have put there.
    if (OthersCanChange(handOver))
        throw AppError(QStringLiteral("Файл %1 не записан: его или папку, в которой он лежит, "
                                      "может изменить другой пользователь")
                           .arg(handOver));
    if (!WriteProfileString(u"MainTVCtl", u"InitCh", channel, handOver)) {
        throw AppError(QStringLiteral("Невозможно записать на %1").arg(handOver));
    }
    return launcher_.ShellLaunch(tvPath, QString(), FolderOf(tvPath));
}

void TvProgram::startedFor(int rule, ProcessId tv) {
    if (rule >= 0 && rule < int(started_.size())) started_[rule] = tv;
}

void TvProgram::Stop(int i, const QString& tvTitle) {
    if (i < 0 || i >= int(started_.size())) return;
    if (started_[i] != 0 && !launcher_.running(started_[i])) started_[i] = 0;
    if (started_[i] != 0 && StopOwnTVProgram(tvTitle, started_[i])) return;

    // The window found last time may have closed, and its id may now name another window.
    if (TVWindow != 0 &&
        !(windows_.exists(TVWindow) && TitleMatches(windows_.title(TVWindow), tvTitle))) {
        TVWindow = 0;
    }
    if (TVWindow == 0) FindTVWindow(tvTitle);
    if (TVWindow != 0) windows_.close(TVWindow);
}

bool TvProgram::StopOwnTVProgram(const QString& tvTitle, ProcessId ours) {
    const WindowId foreground = windows_.foreground();
    bool titled = false;
    WindowId own = 0;
    for (const WindowId w : windows_.enumerate()) {
        if (!TitleMatches(windows_.title(w), tvTitle)) continue;
        titled = true;
        if (launcher_.startedBy(windows_.process(w), ours)) own = w;  // the last wins
    }
    if (foreground != 0) windows_.setForeground(foreground);
    if (own != 0) {
        TVWindow = own;
        windows_.close(own);
        return true;
    }
    // A player with no window of that title (Wayland-native, or it changed its title) is
    // ended; when windows of the title are there but none of ours, the title decides.
    if (!titled) launcher_.terminate(ours);
    return !titled;
}

void TvProgram::FindTVWindow(const QString& tvTitle) {
    const WindowId foreground = windows_.foreground();
    for (const WindowId w : windows_.enumerate()) {
        if (TitleMatches(windows_.title(w), tvTitle)) TVWindow = w;  // the last one wins
    }
    if (foreground != 0) windows_.setForeground(foreground);
}

void TvProgram::RuleDeleted(int s) {
    if (s >= 0 && s < int(started_.size())) {
        std::rotate(started_.begin() + s, started_.begin() + s + 1, started_.end());
        started_.back() = 0;
    }
}

QString TvProgram::HandOverFileName(const QString& tvPath) {
    const qsizetype dot = tvPath.lastIndexOf(u'.');
    const qsizetype slash = tvPath.lastIndexOf(u'/');
    if (dot >= 0 && dot > slash) return tvPath.left(dot) + QStringLiteral(".MSG");
    return tvPath + QStringLiteral(".MSG");
}

QString TvProgram::FolderOf(const QString& path) {
    return path.left(path.lastIndexOf(u'/') + 1);
}

bool TvProgram::TitleMatches(const QString& title, const QString& tvTitle) {
    if (tvTitle.isEmpty() || title.size() != tvTitle.size()) return false;
    const auto upper = [](QChar c) {
        return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 'a' + 'A') : c;
    };
    for (qsizetype k = 0; k < title.size(); ++k) {
        if (upper(title[k]) != upper(tvTitle[k])) return false;
    }
    return true;
}

}  // namespace zorelik
