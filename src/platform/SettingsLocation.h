// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorelik {

// Where the settings file of a program lives. The settings ask once, at their first load or
// save, and keep the answer for the run: a folder that changes meanwhile never moves the file.
class SettingsLocation {
  public:
    virtual ~SettingsLocation() = default;
    // exePath: the program's own file (QCoreApplication::applicationFilePath() in the program).
    // Every save goes to this file.
    virtual QString settingsFileFor(const QString& exePath) const = 0;
    // The file the start-up load reads: the settings file, or an older copy whose place the
    // user cannot write, read until the first save has made the settings file.
    virtual QString readFileFor(const QString& exePath) const { return settingsFileFor(exePath); }
    // A settings file passed over because someone else could have put it there or could
    // change it (another user's file, or one in a folder others can write): the user is told.
    // Empty when none was.
    virtual QString refusedFileFor(const QString& /*exePath*/) const { return {}; }
};

}  // namespace zorelik
