// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace zorelik {

class Clock;
struct RuleStore;
class SignalPreparation;

// Readies the signal of the rule that fires at the next minute's start a few seconds ahead, so
// that its firing only starts the sound; gives it back when that rule will not fire after all
// (switched off, edited, deleted, or the edge has passed without it).
class SignalReadiness {
  public:
    static constexpr int LeadMs = 3000;

    // `idle` tells when a tick may ready anything: the scheduler evaluates the rules, and no
    // pass or signal is under way.
    SignalReadiness(const RuleStore& store, const Clock& clock, SignalPreparation& signal,
                    std::function<bool()> idle);

    // After each tick.
    void Tick();
    // First thing in the tick that comes at the readied edge, before the scheduler's: starts
    // the readied file, so that the firing's first sound does not wait for its window, its
    // clock readings or its look at the file. Reads only the epoch clock. The firing then
    // takes the sound as it plays; what it does not take, the next Tick stops.
    void StartAtEdge();
    // The file (or, when it cannot play, the melody) readied for edge_; nothing when none is.
    const std::optional<QString>& prepared() const { return prepared_; }
    // The edge (epoch seconds) at which a rule was last found to fire, or none.
    std::optional<qint64> announcedEdge() const {
        if (!announced_.isValid()) return std::nullopt;
        return announced_.toSecsSinceEpoch();
    }

    // Called once in the lead of an edge at which a rule fires, signal or not: the window
    // gets ready to come up.
    std::function<void()> onFiringAhead;

  private:
    void release();

    const RuleStore& store_;
    const Clock& clock_;
    SignalPreparation& signal_;
    std::function<bool()> idle_;
    std::optional<QString> prepared_;
    QDateTime edge_;
    qint64 edgeMs_ = 0;     // edge_ since the epoch, for StartAtEdge
    qint64 startedMs_ = 0;  // the edge StartAtEdge last started a sound for
    qint64 lookAtMs_ = 0;   // ticks before this (epoch ms) need not read the local time
    QDateTime announced_;   // the edge onFiringAhead was last called for
};

}  // namespace zorelik
