#pragma once

#include <QString>

namespace zorelik {

// Where the settings file of a program lives; the settings ask afresh on every load and save.
class SettingsLocation {
  public:
    virtual ~SettingsLocation() = default;
    // exePath: the program's own file (QCoreApplication::applicationFilePath() in the program).
    virtual QString settingsFileFor(const QString& exePath) const = 0;
};

}  // namespace zorelik
