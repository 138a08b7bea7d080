#pragma once

#include "platform/SettingsLocation.h"
#include "rules/RuleStore.h"
#include "rules/SettingsHost.h"

#include <QString>

namespace zorelik {

// Loading and saving the settings file. The file's place is worked out afresh on every load
// and save (see IniFileName).
class Settings {
  public:
    // exePath: the program's own file (QCoreApplication::applicationFilePath() in the program);
    // location says where its settings file lives.
    Settings(RuleStore& store, SettingsHost& host, QString exePath,
             const SettingsLocation& location);
    // The same with the host still to come: the program builds the settings first, and the
    // main window, which uses them, then becomes their host (setHost) before the load.
    Settings(RuleStore& store, QString exePath, const SettingsLocation& location);
    void setHost(SettingsHost& host);

    void LoadSettings();  // throws AppError
    void SaveSettings();  // throws AppError; a no-op until AppRunning

    QString IniFileName() const { return location_.settingsFileFor(exePath_); }

    bool AppRunning = false;
    bool SchedulerReady = false;
    QString TVPath;
    QString TVTitle;
    // What the last load has to tell the user beyond errors (rules that did not fit), or empty.
    QString LoadNotice;

  private:
    RuleStore& store_;
    SettingsHost* host_ = nullptr;
    QString exePath_;
    const SettingsLocation& location_;
};

}  // namespace zorelik
