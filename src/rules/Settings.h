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

    void LoadSettings();  // throws AppError
    void SaveSettings();  // throws AppError; a no-op until AppRunning

    QString IniFileName() const { return SettingsFileFor(exePath_); }

    bool AppRunning = false;
    bool SchedulerReady = false;
    QString TVPath;
    QString TVTitle;
    // What the last load has to tell the user beyond errors (rules that did not fit), or empty.
    QString LoadNotice;

  private:
    RuleStore& store_;
    SettingsHost& host_;
    QString exePath_;
};

}  // namespace zorelik
