// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SettingsLocation.h"
#include "rules/RuleList.h"
#include "rules/RuleStore.h"
#include "rules/SaveGate.h"
#include "rules/UserOptions.h"

#include <QString>
#include <functional>

namespace zorelik {

// Loading and saving the settings file: the rules and the user's options. The file's place is
// decided once, at the first load or save (see IniFileName), and kept for the run.
class Settings : public SaveGate {
  public:
    // exePath: the program's own file (QCoreApplication::applicationFilePath() in the program);
    // location says where its settings file lives.
    Settings(RuleStore& store, UserOptions& options, QString exePath,
             const SettingsLocation& location);

    // Throws AppError. The rules go into the store and the list, the options into options.
    // started runs once they are in, also when rule 0 cannot be shown or the file is there but
    // cannot be read (the error is thrown after it): it readies the scheduler and starts the
    // tick, and may throw itself.
    void LoadSettings(RuleList& list, const std::function<void()>& started);
    // Throws AppError; a no-op until AppRunning. Refused for a file that could not be read.
    // While saves are held, it only notes that one is owed.
    void SaveSettings();
    // A firing holds the save that showing its rule asks for until its signal and action have
    // begun (the disk may take long); SaveHeld then makes the save owed, if any (throws).
    void holdSaves(bool on) override { holding_ = on; }
    void SaveHeld() override;
    // The settings file was there at start but could not be read, or someone else can change
    // it: it is never written.
    bool unreadableAtStart() const { return unreadable_; }

    // The settings file, decided at the first call and kept for the run.
    QString IniFileName() const;

    bool AppRunning = false;
    // What the last load has to tell the user beyond errors (rules that did not fit), or empty.
    QString LoadNotice;

  private:
    RuleStore& store_;
    UserOptions& options_;
    QString exePath_;
    const SettingsLocation& location_;
    bool unreadable_ = false;
    // What the load read holds more than a save keeps (a cut line, characters windows-1251
    // cannot hold): the first save that writes keeps the file as it was in a copy.
    bool keepBeforeSave_ = false;
    bool holding_ = false, owed_ = false;
    // Where the file lives, and what the load reads: asked of the location once.
    mutable QString file_, readFrom_, refused_;
};

}  // namespace zorelik
