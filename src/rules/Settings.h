#pragma once

#include "rules/RuleStore.h"
#include "rules/SettingsHost.h"

#include <QString>

namespace zorelik {

// Loading and saving the settings file. The file's place is worked out afresh on every load
// and save (see IniFileName).
class Settings {
  public:
    // exePath: the program's own file (QCoreApplication::applicationFilePath() in the program).
    Settings(RuleStore& store, SettingsHost& host, QString exePath);

    void LoadSettings();  // throws AppError
    void SaveSettings();  // throws AppError; a no-op until AppRunning

    // Beside the executable ("<exe>.INI") when that file is writable or can be created there;
    // otherwise $XDG_CONFIG_HOME/zorelik/<name>.INI (~/.config by default).
    QString IniFileName() const;

    bool AppRunning = false;
    bool SchedulerReady = false;
    QString TVPath;
    QString TVTitle;

  private:
    RuleStore& store_;
    SettingsHost& host_;
    QString exePath_;
};

}  // namespace zorelik
