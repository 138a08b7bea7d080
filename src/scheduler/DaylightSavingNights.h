// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QTime>

namespace zorelik {

// A rule's daily window as the evaluation read it, for one pass.
struct RuleWindow {
    QTime from, to;      // holds from from to to (whole seconds, to:00 included)
    bool onDay = false;  // the day condition (weekday or date range) holds today
};

// The two daylight-saving nights, done as cron does them. Rules follow the wall clock, so
// without this a window that lies in the hour skipped in spring would never hold, and one in
// the hour repeated in autumn would hold twice:
// - spring: a window whose end the change skipped, and which no pass saw hold, holds at the
//   first pass after the change (and so fires once; its falling edge follows at the next);
// - autumn: while the wall clock runs through the repeated hour the second time, a window
//   that the first pass reached is no new rising edge there, and a rule that fired in the
//   first pass keeps holding until its window comes round and ends.
// A change counts only when the program was running across it: the pass before it came less
// than the change's length earlier (a machine that slept longer follows the wall clock, as
// after any sleep). A clock set back by hand is no change of the zone: it ends a repeat, and
// every window passed again fires again.
class DaylightSavingNights {
  public:
    // Once at the start of each pass, with the time of that pass.
    void pass(const QDateTime& now);
    // Whether this pass is one that holds() may amend.
    bool amends() const { return skipped_ || inRepeat_; }
    // Whether the rule holds at this pass: the wall clock's answer, amended on those nights.
    bool holds(bool wallHolds, bool active, const RuleWindow& w) const;

  private:
    void found(const QDateTime& last, const QDateTime& now);

    QDateTime last_;
    QTime nowWall_;
    // Spring, for this pass only: the wall times [gapFrom_, gapTo_) that were skipped, and the
    // last wall time a pass saw before them.
    bool skipped_ = false;
    QTime gapFrom_, gapTo_, seenUntil_;
    // Autumn: the instants (ms since the epoch) of the second pass through the repeated hour,
    // the wall time at which it ends, and the last wall time a pass saw in the first.
    qint64 repeatFromMs_ = 0, repeatToMs_ = 0;
    QTime repeatEnd_, repeatSeenUntil_;
    bool inRepeat_ = false;
};

}  // namespace zorelik
