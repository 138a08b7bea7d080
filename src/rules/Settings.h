#pragma once

#include "rules/RuleStore.h"
#include "rules/SettingsHost.h"

#include <QString>

namespace zorelik {

// The settings file of the program at exePath: "<name without extension>.INI" beside it when
// that folder is writable and is not one of the system's program folders (a portable copy);
// otherwise $XDG_CONFIG_HOME/zorelik/ (~/.config/zorelik/). Worked out afresh on every call.
QString SettingsFileFor(const QString& exePath);

// Loading and saving the settings file. The file's place is worked out afresh on every load
// and save (see IniFileName).
class Settings {
  public:
    // exePath: the program's own file (QCoreApplication::applicationFilePath() in the program).
    Settings(RuleStore& store, SettingsHost& host, QString exePath);

    // Throws AppError. The tick is started also when rule 0 cannot be shown or the file is
    // there but cannot be read (the error is thrown after it).
    void LoadSettings();
    // Throws AppError; a no-op until AppRunning. Refused for a file that could not be read.
    void SaveSettings();
    // The settings file was there at start but could not be read: it is never written.
    bool unreadableAtStart() const { return unreadable_; }

    QString IniFileName() const { return SettingsFileFor(exePath_); }

    bool AppRunning = false;
    bool SchedulerReady = false;
    QString TVPath;
    QString TVTitle;

  private:
    RuleStore& store_;
    SettingsHost& host_;
    QString exePath_;
    bool unreadable_ = false;
};

}  // namespace zorelik
