// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProcessId.h"
#include "platform/TopLevelWindows.h"
#include "rules/AppError.h"
#include "scheduler/DaylightSavingNights.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace zorelik {

class AppShell;
class Clock;
class FiringNotices;
struct RuleStore;
class ScreenSaverKeepAlive;
class SchedulerHost;
class ShellLauncher;
class SignalPort;
class Timer;

// The platform parts the scheduler drives. Timer1 is not among them: the main window owns it
// and routes its timeout to Tick; Timer2 belongs to the repetition.
struct SchedulerPorts {
    Clock& clock;
    Timer& timer2;
    AppShell& shell;
    SignalPort& signal;
    ShellLauncher& launcher;
    TopLevelWindows& windows;
    ScreenSaverKeepAlive& keepAlive;
};

// The one-second tick, the evaluation of the rules, firing and stopping, and the repetition of
// a fired rule's signal. Every handler throws AppError; the caller (the event loop's entry)
// reports it. Nothing here blocks except PlaySignal, which keeps the event loop running, so
// every handler can run nested inside another.
class Scheduler {
  public:
    // ready: the rules are loaded (the settings' load sets it); until then a tick evaluates
    // nothing.
    Scheduler(RuleStore& store, const bool& ready, SchedulerHost& host,
              const SchedulerPorts& ports);
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Timer1's one-second tick: the screen-saver keep-alive, a pass over the rules, the
    // editor's caption.
    void Tick();
    bool CheckRules();  // true when a rule fired in this pass
    void FireRule(int i);
    void StopRule(int i);
    // Inside FireRule, after the first play: arms the repetition or sounds its extra plays.
    // waveFile is empty when the rule has no signal.
    void RepetitionStep(int i, int times, int minutes, const std::optional<QString>& waveFile);
    // Timer2: the repetition's period has ended; the rule fires again.
    void RepetitionDue();
    // "Отключить звонок": no more repetitions, also of a firing that is sounding now.
    void SwitchOffRinging();
    // The same from the notice of one rule: only when the ringing is that rule's (its
    // repetition runs, or it is firing now), so that an old notice cannot silence another
    // rule's alarm.
    void SwitchOffRingingOf(int rule);
    // Each firing leaves its notice there once its signal has begun; none when unset.
    void setNotices(FiringNotices* notices) { notices_ = notices; }
    // The editor calls this after DeleteRule(s): the repetition, and every pass or firing that
    // is waiting in a signal, keep to their own rule.
    void RuleDeleted(int s);

    // The TV hand-over file beside the program: its extension replaced by (or given) ".MSG".
    static QString HandOverFileName(const QString& tvPath);
    // The folder of a program path, up to and including its last "/"; empty when it has none.
    static QString FolderOf(const QString& path);
    // The title comparison: only Latin a-z are upper-cased; an empty title never matches.
    static bool TitleMatches(const QString& title, const QString& tvTitle);
    // Whether an enabled rule's condition holds at the given moment, as a tick would find it.
    // Throws AppError for a text that does not convert.
    static bool HoldsAt(const QString& text, const QDateTime& at);

    bool TickBusy = false;
    bool WasInTray = false;
    WindowId TVWindow = 0;
    int RepeatingRule = -1;
    int RepetitionsLeft = 0;  // Timer2's Tag: repetitions still to come

  private:
    // An index held across a PlaySignal; RuleDeleted moves it along with its rule, or sets it
    // to -1 when that rule is deleted.
    class TrackedIndex;

    // Whether the condition of the text read from pos (after the enabled mark) holds at now;
    // window, when given, receives the window and the day condition.
    static bool EvaluateRule(const QString& text, int& pos, const QDateTime& now,
                             RuleWindow* window = nullptr);
    void EndRepetition();
    // After a firing, once the tick or the repetition has done its own steps: throws the error
    // that showing the rule met, unless it is the one reported last; a firing that showed its
    // rule well forgets that one.
    void ReportShowError();
    // Makes the save that showing a fired rule owes; its error waits in showFailed_.
    void SaveHeld(bool shown) noexcept;
    // The TV program it started, or 0; `rule` is the firing rule (-1 when it has been deleted).
    ProcessId RunAction(const QString& text, int& pos, int rule);
    // The action's program did not start: told to the host (see SchedulerHost::actionFailed)
    // and on the rule's notice.
    void CannotStart(int rule, const QString& why, const QString& program);
    // The stop of a TV rule whose program, started by us, still runs: closes a window of the
    // title that belongs to it, or, when no window bears the title, ends the program. False
    // when windows of the title are there but none of ours: the title alone decides then.
    bool StopOwnTVProgram(const QString& tvTitle, ProcessId ours);
    void FindTVWindow(const QString& tvTitle);

    RuleStore& store_;
    const bool& ready_;
    SchedulerHost& host_;
    SchedulerPorts ports_;
    std::vector<int*> tracked_;
    FiringNotices* notices_ = nullptr;
    // Set by the repetition timer for the firing it runs: the repetitions left, this one
    // included.
    int repetitionFiring_ = 0;
    int offPresses_ = 0;
    // Rule texts whose evaluation failed; skipped until the text changes so that one bad text
    // is reported once and the other rules go on being evaluated.
    QSet<QString> failedTexts_;
    QDate lastPassDate_;  // the local date of the last pass of CheckRules
    DaylightSavingNights dstNights_;
    // Per rule, the TV program its last firing started (0: none); moves with its rule.
    std::vector<ProcessId> tvStarted_;
    // The error that showing a fired rule met, and the one reported last (see ReportShowError).
    std::optional<AppError> showFailed_;
    QString reportedShowError_;
};

}  // namespace zorelik
