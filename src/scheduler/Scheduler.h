// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProcessId.h"
#include "platform/TopLevelWindows.h"
#include "rules/AppError.h"
#include "scheduler/Evaluation.h"
#include "scheduler/TvProgram.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zorelik {

class AppShell;
class Clock;
class FiringNotices;
class RuleList;
struct RuleStore;
class SaveGate;
class ScreenSaverKeepAlive;
class ShellLauncher;
class SignalPort;
class Timer;
struct UserOptions;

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

// The one-second tick, firing and stopping, and the repetition of a fired rule's signal; the
// conditions are the evaluation's (Evaluation), the TV program's start and stop TvProgram's. Every
// handler throws AppError; the caller (the event loop's entry) reports it. Nothing here blocks
// except PlaySignal, which keeps the event loop running, so every handler can run nested inside
// another.
class Scheduler {
  public:
    // list: the editor's rule list, where a firing shows its rule; options: what the user set
    // (the screen-saver choice, the TV program); saves: the settings' hold on the saves that
    // showing a fired rule asks for.
    Scheduler(RuleStore& store, RuleList& list, const UserOptions& options, SaveGate& saves,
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
    // A firing's action could not start its program (or open its file): the message names the
    // path and says why, worded for the user (the window shows it in its status line).
    std::function<void(const QString& message)> onActionFailed;
    // Each firing leaves its notice there once its signal has begun; none when unset.
    void setNotices(FiringNotices* notices) { notices_ = notices; }
    // The editor calls this after DeleteRule(s): the repetition, and every pass or firing that
    // is waiting in a signal, keep to their own rule.
    void RuleDeleted(int s);

    // The TV program the TV rules start and stop.
    TvProgram& tv() { return tv_; }

    // The rules are loaded (set once the settings' load has put them in); until then a tick
    // evaluates nothing.
    bool SchedulerReady = false;
    bool TickBusy = false;
    bool WasInTray = false;
    int RepeatingRule = -1;
    int RepetitionsLeft = 0;  // Timer2's Tag: repetitions still to come

  private:
    // An index held across a PlaySignal; RuleDeleted moves it along with its rule, or sets it
    // to -1 when that rule is deleted.
    class TrackedIndex;

    void EndRepetition();
    // After a firing, once the tick or the repetition has done its own steps: throws the error
    // that showing the rule met, unless it is the one reported last; a firing that showed its
    // rule well forgets that one.
    void ReportShowError();
    // Makes the save that showing a fired rule owes; its error waits in showFailed_.
    void SaveHeld(bool shown) noexcept;
    // The TV program it started, or 0; `rule` is the firing rule (-1 when it has been deleted).
    ProcessId RunAction(const QString& text, int& pos, int rule);
    // The action's program did not start: told through onActionFailed and on the rule's
    // notice.
    void CannotStart(int rule, const QString& why, const QString& program);
    RuleStore& store_;
    RuleList& list_;
    const UserOptions& options_;
    SaveGate& saves_;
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
    Evaluation evaluation_;
    TvProgram tv_;
    // The error that showing a fired rule met, and the one reported last (see ReportShowError).
    std::optional<AppError> showFailed_;
    QString reportedShowError_;
};

}  // namespace zorelik
