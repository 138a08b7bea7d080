// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/DaylightSavingNights.h"

#include <cstdlib>

namespace zorelik {

namespace {

QTime WholeSeconds(const QTime& t) {
    return QTime(t.hour(), t.minute(), t.second());
}

}  // namespace

void DaylightSavingNights::pass(const QDateTime& now) {
    skipped_ = false;
    nowWall_ = WholeSeconds(now.time());
    if (last_.isValid()) {
        const qint64 elapsedMs = last_.msecsTo(now);
        const qint64 changeMs = qint64(now.offsetFromUtc() - last_.offsetFromUtc()) * 1000;
        if (elapsedMs < 0) {
            // The clock was set back: what comes now is a new pass, not the repeat.
            repeatFromMs_ = repeatToMs_ = 0;
        } else if (changeMs != 0 && elapsedMs <= std::abs(changeMs)) {
            found(last_, now);
        }
    }
    const qint64 nowMs = now.toMSecsSinceEpoch();
    inRepeat_ = nowMs >= repeatFromMs_ && nowMs < repeatToMs_;
    last_ = now;
}

// The zone changed its offset between last and now: find the instant of the change.
void DaylightSavingNights::found(const QDateTime& last, const QDateTime& now) {
    const int oldOffset = last.offsetFromUtc();
    qint64 before = 0, after = last.msecsTo(now);  // offsets from last, in ms
    while (after - before > 1) {
        const qint64 mid = before + (after - before) / 2;
        (last.addMSecs(mid).offsetFromUtc() == oldOffset ? before : after) = mid;
    }
    const QDateTime change = last.addMSecs(after);
    const int changeSecs = change.offsetFromUtc() - oldOffset;
    if (changeSecs > 0) {
        // The wall clock jumped from gapFrom_ to gapTo_.
        skipped_ = last.date() == now.date();
        gapTo_ = change.time();
        gapFrom_ = gapTo_.addSecs(-changeSecs);
        seenUntil_ = WholeSeconds(last.time());
    } else {
        repeatFromMs_ = change.toMSecsSinceEpoch();
        repeatToMs_ = repeatFromMs_ - qint64(changeSecs) * 1000;
        repeatEnd_ = change.time().addSecs(-changeSecs);
        repeatSeenUntil_ = WholeSeconds(last.time());
    }
}

bool DaylightSavingNights::holds(bool wallHolds, bool active, const RuleWindow& w) const {
    if (skipped_ && !wallHolds && !active && w.onDay && gapFrom_ <= gapTo_ && w.from <= w.to &&
        w.from > seenUntil_ && w.to >= gapFrom_ && w.to < gapTo_) {
        return true;
    }
    if (inRepeat_) {
        // The first pass through this hour held it already (if the program was looking).
        if (wallHolds && !active && w.from <= repeatSeenUntil_) return false;
        // Fired in the first pass and comes round again before the repeat is over: no falling
        // edge in between.
        if (!wallHolds && active && w.onDay && w.from > nowWall_ && w.from <= repeatEnd_) {
            return true;
        }
    }
    return wallHolds;
}

}  // namespace zorelik
