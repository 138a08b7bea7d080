// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/RuleStore.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace zorelik {

class Clock;
class WakeAlarm;

// The earliest moment after `after`, within a year and a day, at which an enabled rule's
// window opens (its start time on a day it applies); nothing when no rule opens again. A text
// that does not convert never fires, so it is passed over.
std::optional<QDateTime> NextRisingEdge(const RuleStore& store, const QDateTime& after);

// A rule whose whole window opened and closed unseen: its last such opening and how many
// there were.
struct MissedWindow {
    int rule = -1;
    QString name;
    QDateTime at;
    int times = 0;
};
// The enabled rules whose window opened after `seen` (the last moment the rules were
// evaluated) and no longer holds at `now`. One that still holds is not among them: the next
// pass fires it.
std::vector<MissedWindow> WindowsMissed(const RuleStore& store, const QDateTime& seen,
                                        const QDateTime& now);

// Why the windows went unseen.
enum class MissedBecause { Asleep, NotRunning };
// One line per rule, naming it and its time; empty for none.
QString MissedWindowsText(const std::vector<MissedWindow>& missed, MissedBecause because);

// Keeps the computer's wake set for the next rising edge, a lead ahead of it, and notes what
// the rules' evaluation has seen, so that the windows a sleep passed over can be told.
class WakePlanner {
  public:
    // Long enough for a resume, the sound server and the desktop to come back.
    static constexpr int LeadSeconds = 60;
    // A previous run that ended longer ago than this is not looked back on.
    static constexpr int LookBackSeconds = 24 * 3600;

    WakePlanner(const RuleStore& store, const Clock& clock, WakeAlarm& alarm);

    // After each tick that evaluated the rules: follows edits, firings, midnight and changes
    // of the clock.
    void Tick();
    // The machine is about to sleep: the wake is armed now, and the last moment seen is kept
    // until Resumed.
    void BeforeSleep();
    // The local time zone has changed: the next tick plans afresh.
    void ZoneChanged() { plannedAtMs_.reset(); }
    // The machine has woken: the windows that opened and closed since the last moment seen.
    std::vector<MissedWindow> Resumed();
    // At start, after the load: the windows that opened and closed since the previous run
    // ended at `ended`, if that was less than LookBackSeconds ago.
    std::vector<MissedWindow> MissedSince(const QDateTime& ended) const;

    // The last moment at which the rules were evaluated (invalid before the first tick).
    QDateTime lastSeen() const;
    // The next edge and the wake armed for it, if any.
    const std::optional<QDateTime>& edge() const { return edge_; }
    std::optional<qint64> wakeAt() const { return armed_; }

  private:
    bool stale(qint64 nowMs) const;
    void plan();

    const RuleStore& store_;
    const Clock& clock_;
    WakeAlarm& alarm_;
    // The rules the edge was found for: a change of any text re-plans.
    std::array<QString, MaxRules> texts_;
    int count_ = -1;
    // Moments as milliseconds since the epoch: a tick reads no local time unless it plans.
    std::optional<qint64> plannedAtMs_;
    std::optional<QDateTime> edge_;
    qint64 edgeMs_ = 0;
    std::optional<qint64> armed_;
    bool told_ = false;
    std::optional<qint64> lastSeenMs_;
    bool asleep_ = false;
};

}  // namespace zorelik
