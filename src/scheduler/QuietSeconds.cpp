// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/QuietSeconds.h"

namespace zorelik {

namespace {

// Seconds of the local minute at which something can change: the readying lead (57..59), the
// rising edges (0) and the falling edges (1).
bool RulesMayChange(int second) {
    return second >= LeadFirstSecond || second <= 1;
}

}  // namespace

std::int64_t NextTickSecond(std::int64_t nowSecond, long utcOffsetSeconds, bool quietAllowed,
                            bool edgeDue) {
    if (!quietAllowed || utcOffsetSeconds % 60 != 0) return nowSecond + 1;
    for (std::int64_t next = nowSecond + 1;; ++next) {
        // A whole-minute offset leaves the second of the minute as it is in UTC; the floored
        // remainder keeps it right before the epoch, too.
        const int second = int(((next % 60) + 60) % 60);
        if (edgeDue ? RulesMayChange(second) : second == LeadFirstSecond) return next;
    }
}

}  // namespace zorelik
