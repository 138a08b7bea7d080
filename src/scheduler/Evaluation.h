// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scheduler/DaylightSavingNights.h"

#include <QDateTime>
#include <QString>

namespace zorelik {

// Whether a rule's condition holds at a moment: its time window, then its days or dates. The
// tick's passes are amended on the two daylight-saving nights; the look-ahead (the next edge,
// the wake) asks the wall clock's answer alone.
class Evaluation {
  public:
    // Whether the condition of the text read from pos (after the enabled mark) holds at now;
    // window, when given, receives the window and the day condition. Throws AppError for a
    // text that does not convert.
    static bool EvaluateRule(const QString& text, int& pos, const QDateTime& now,
                             RuleWindow* window = nullptr);
    // Whether an enabled rule's condition holds at the given moment, as a tick would find it.
    // Throws AppError for a text that does not convert.
    static bool HoldsAt(const QString& text, const QDateTime& at);

    // Once at the start of each pass of the tick, with the time of that pass.
    void pass(const QDateTime& now) { dstNights_.pass(now); }
    // The condition read from pos as this pass finds it; active: the rule held at the pass
    // before. Throws AppError.
    bool holds(const QString& text, int& pos, const QDateTime& now, bool active) const;

  private:
    DaylightSavingNights dstNights_;
};

}  // namespace zorelik
