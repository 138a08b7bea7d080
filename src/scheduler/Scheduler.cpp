// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/Scheduler.h"

#include "platform/AppShell.h"
#include "platform/Clock.h"
#include "platform/ScreenSaverKeepAlive.h"
#include "platform/ShellLauncher.h"
#include "platform/Timer.h"
#include "rules/AppError.h"
#include "rules/Conversions.h"
#include "rules/RuleFields.h"
#include "rules/RuleList.h"
#include "rules/RuleStore.h"
#include "rules/RuleText.h"
#include "rules/SaveGate.h"
#include "rules/UserOptions.h"
#include "scheduler/FiringNotices.h"
#include "signal/SignalPort.h"

#include <algorithm>
#include <utility>

namespace zorelik {

namespace {

constexpr int MinRepeatMinutes = 1;
constexpr int MaxRepeatMinutes = 1000;

}  // namespace

class Scheduler::TrackedIndex {
  public:
    TrackedIndex(Scheduler& s, int i) : value(i), s_(s) { s_.tracked_.push_back(&value); }
    ~TrackedIndex() { std::erase(s_.tracked_, &value); }
    TrackedIndex(const TrackedIndex&) = delete;
    TrackedIndex& operator=(const TrackedIndex&) = delete;

    int value;

  private:
    Scheduler& s_;
};

Scheduler::Scheduler(RuleStore& store, RuleList& list, const UserOptions& options, SaveGate& saves,
                     const SchedulerPorts& ports)
    : store_(store),
      list_(list),
      options_(options),
      saves_(saves),
      ports_(ports),
      tv_(ports.launcher, ports.windows) {}

void Scheduler::Tick() {
    if (TickBusy) return;
    TickBusy = true;
    // Whatever ends the tick, an error included, the next tick must run.
    struct ClearBusy {
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clearBusy{TickBusy};

    ports_.keepAlive.keepAlive(options_.screenSaverOff);
    if (SchedulerReady) {
        ports_.shell.setTrayAnimated(false);
        if (CheckRules() && !ports_.shell.trayAnimated()) ports_.shell.setTrayAnimated(true);
    }

    const int row = list_.selectedRow();
    QString suffix = QStringLiteral("неопределено)");
    if (row >= 0 && row < MaxRules) {
        suffix = store_.RuleActive[row] ? QStringLiteral("активно)") : QStringLiteral("пассивно)");
    }
    list_.showRuleState(QStringLiteral(" Текущее правило (состояние: ") + suffix);
}

bool Scheduler::CheckRules() {
    // Windows never cross midnight: a rule that held at a pass on another day (the machine
    // slept, or the clock was set) has had its falling edge since, even if it holds again now.
    // One reading of the clock serves the pass, so that a rule's time and date agree at
    // midnight; it is read again after a firing, which may have waited in its signal.
    QDateTime now = ports_.clock.now();
    const QDate today = now.date();
    const bool newDay = lastPassDate_.isValid() && today != lastPassDate_;
    lastPassDate_ = today;

    const int count = store_.RuleCount;
    if (count <= 0) return false;
    if (!failedTexts_.isEmpty()) {
        // Forget texts that no rule holds any more, so the set stays as small as the store.
        const auto begin = store_.Rules.begin();
        const auto end = begin + std::min(store_.RuleCount, MaxRules);
        failedTexts_.removeIf([&](const QString& t) { return std::find(begin, end, t) == end; });
    }

    evaluation_.pass(now);
    bool fired = false;
    for (int i = 0; i < count; ++i) {
        // A rule deleted while an earlier one fired leaves its place empty at the end.
        if (i >= store_.RuleCount) break;
        const QString text = store_.Rules[i];
        int pos = 1;
        if (!ReadEnabledMark(text, pos)) continue;
        if (failedTexts_.contains(text)) continue;

        bool holds = false;
        try {
            holds = evaluation_.holds(text, pos, now, store_.RuleActive[i]);
        } catch (const AppError&) {
            failedTexts_.insert(text);
            throw;
        }

        if (holds && store_.RuleActive[i] && newDay) {
            StopRule(i);
            store_.RuleActive[i] = false;
        }
        if (holds && !store_.RuleActive[i]) {
            // The firing waits in its signal, where the rule may be deleted or moved.
            TrackedIndex rule(*this, i);
            try {
                FireRule(i);
                ReportShowError();
            } catch (const AppError&) {
                // The rising edge has been taken: a firing that failed is reported once, not
                // retried (with its signal) on every tick.
                if (rule.value >= 0) store_.RuleActive[rule.value] = true;
                throw;
            }
            fired = true;
            if (rule.value >= 0) store_.RuleActive[rule.value] = true;
            now = ports_.clock.now();
        } else if (!holds && store_.RuleActive[i]) {
            StopRule(i);
            store_.RuleActive[i] = false;
        }
    }
    return fired;
}

void Scheduler::FireRule(int i) {
    if (i < 0 || i >= store_.RuleCount) return;
    TrackedIndex rule(*this, i);

    WasInTray = ports_.shell.trayActive();
    ports_.shell.restoreApplication();
    ports_.shell.bringToFront();
    // Showing the rule saves the settings. The save waits until the signal and the action
    // have begun, so that the disk cannot delay them; and one that fails (a full disk, say)
    // must not silence the alarm: its error waits until the firing has done everything else.
    saves_.holdSaves(true);
    struct HeldSave {
        Scheduler& scheduler;
        bool shown = false;
        ~HeldSave() { scheduler.SaveHeld(shown); }  // however the firing ends
    } held{*this};
    try {
        list_.selectRuleRow(i);
        list_.ShowRule(i);
        held.shown = true;
    } catch (const AppError& e) {
        showFailed_ = e;
    }
    saves_.holdSaves(false);  // nothing else waits: edits made while it sounds save at once

    // A copy taken before the signal: the rule may be edited while it sounds, and the firing
    // keeps to the text it began with.
    const QString text = store_.Rules[i];
    int pos = 1;
    SkipToSignal(text, pos);

    // The notice goes out from the event loop, which first runs once the signal is sounding
    // (or, with no signal, once the action has started): the alarm never waits for the
    // desktop.
    const int repetitionsLeft = std::exchange(repetitionFiring_, 0);
    if (notices_ && rule.value >= 0) notices_->fired(rule.value, text, repetitionsLeft);

    const int offPresses = offPresses_;
    const std::optional<QString> waveFile = ReadSignal(text, pos);
    if (waveFile) ports_.signal.PlaySignal(*waveFile);
    if (const auto repetition = ReadRepetition(text, pos)) {
        const int times = StrToInt(repetition->times);
        const int minutes =
            std::clamp(StrToInt(repetition->minutes), MinRepeatMinutes, MaxRepeatMinutes);
        // A rule deleted during its signal arms nothing: its index names another rule now.
        // The off button pressed while it sounded means this ringing is not to come back.
        if (rule.value >= 0 && offPresses == offPresses_) {
            RepetitionStep(rule.value, times, minutes, waveFile);
        }
    }
    const ProcessId tv = RunAction(text, pos, rule.value);
    if (tv != 0 && rule.value >= 0) tv_.startedFor(rule.value, tv);

    if (WasInTray) ports_.shell.minimizeApplication();
}

void Scheduler::SaveHeld(bool shown) noexcept {
    saves_.holdSaves(false);
    try {
        saves_.SaveHeld();
        if (shown && !showFailed_) reportedShowError_.clear();
    } catch (const AppError& e) {
        if (!showFailed_) showFailed_ = e;
    }
}

void Scheduler::ReportShowError() {
    if (!showFailed_) return;
    const AppError error = *showFailed_;
    showFailed_.reset();
    // A fault that lasts (the disk stays full) is reported once, not at every firing.
    if (error.message() == reportedShowError_) return;
    reportedShowError_ = error.message();
    throw error;
}

ProcessId Scheduler::RunAction(const QString& text, int& pos, int rule) {
    if (ReadActionIsTV(text, pos)) {
        const QString channel = ReadChannel(text, pos);
        const QString tvPath = options_.tvPath;
        if (tvPath.isEmpty()) return 0;  // no program: no hand-over file either
        const ProcessId tv = tv_.Start(tvPath, channel);
        if (tv == 0) CannotStart(rule, ports_.launcher.lastFailure(), tvPath);
        return tv;
    }
    const CommandFields command = ReadCommand(text, pos);
    if (!command.program.isEmpty() &&
        ports_.launcher.ShellLaunch(command.program, command.parameters, {}) == 0)
        CannotStart(rule, ports_.launcher.lastFailure(), command.program);
    return 0;  // other programs are never stopped
}

void Scheduler::CannotStart(int rule, const QString& why, const QString& program) {
    const QString message =
        why.isEmpty() ? QStringLiteral("Невозможно запустить «%1»").arg(program) : why;
    if (onActionFailed) onActionFailed(message);
    if (notices_) notices_->actionFailed(rule, message);
}

void Scheduler::StopRule(int i) {
    if (i < 0 || i >= store_.RuleCount) return;
    const QString text = store_.Rules[i];
    int pos = 1;
    SkipToAction(text, pos);
    if (!ReadActionIsTV(text, pos)) return;  // other programs are never stopped

    tv_.Stop(i, options_.tvTitle);
}

void Scheduler::RepetitionStep(int i, int times, int minutes,
                               const std::optional<QString>& waveFile) {
    if (i == RepeatingRule) {
        const int extra = times - RepetitionsLeft;
        if (!waveFile) return;  // no signal: the repetition sounds nothing
        for (int k = 0; k < extra; ++k) ports_.signal.PlaySignal(*waveFile);
        return;
    }
    if (times > 1) {
        RepeatingRule = i;
        RepetitionsLeft = times - 1;
        ports_.timer2.setInterval(minutes * 60000);
        ports_.timer2.setEnabled(true);
    }
}

void Scheduler::RepetitionDue() {
    // The rule may be gone (its slot beyond the store) by the time the period ends.
    if (RepeatingRule < 0 || RepeatingRule >= store_.RuleCount) {
        EndRepetition();
        return;
    }
    repetitionFiring_ = RepetitionsLeft;
    FireRule(RepeatingRule);
    --RepetitionsLeft;
    if (RepetitionsLeft <= 0) EndRepetition();
    ReportShowError();
}

void Scheduler::SwitchOffRinging() {
    ++offPresses_;
    if (notices_) {
        notices_->repetitionSwitchedOff(RepeatingRule);
        // A firing under way arms no repetition now: its notice must not promise one.
        for (const int* index : tracked_) {
            if (*index != RepeatingRule) notices_->repetitionSwitchedOff(*index);
        }
    }
    EndRepetition();
}

void Scheduler::SwitchOffRingingOf(int rule) {
    if (rule < 0) return;
    const bool firing = std::any_of(tracked_.begin(), tracked_.end(),
                                    [rule](const int* index) { return *index == rule; });
    if (rule == RepeatingRule || firing) SwitchOffRinging();
}

void Scheduler::EndRepetition() {
    ports_.timer2.setEnabled(false);
    RepetitionsLeft = 0;
    RepeatingRule = -1;
}

void Scheduler::RuleDeleted(int s) {
    if (notices_) notices_->ruleDeleted(s);
    if (RepeatingRule == s) {
        EndRepetition();
    } else if (RepeatingRule > s) {
        --RepeatingRule;
    }
    tv_.RuleDeleted(s);
    for (int* index : tracked_) {
        if (*index == s) {
            *index = -1;
        } else if (*index > s) {
            --*index;
        }
    }
}

}  // namespace zorelik
