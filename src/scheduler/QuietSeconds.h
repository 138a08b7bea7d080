// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace zorelik {

// The rules change state only around a minute's start: a window begins to hold at hh:mm:00,
// stops holding at hh:mm:01 after its end, and days and dates change at midnight; the signal
// is readied in the three seconds before a minute, the first of which looks at what the coming
// edge holds. Sitting in the tray, the tick therefore wakes at that first second of the lead
// only, and through the lead and the edges (57..59, 0, 1) when something is due there.
inline constexpr int LeadFirstSecond = 57;

// The next whole second (counted from the epoch, UTC) after `nowSecond` at which the tick has
// to run. `edgeDue`: a rule may change at the coming (or the just passed) edge: one fires
// there, a fired rule's window may end, the zone's offset changes. Without `quietAllowed`, or
// when the local time is not a whole number of minutes off UTC (its minute starts would fall
// inside a UTC minute), that is the very next second.
std::int64_t NextTickSecond(std::int64_t nowSecond, long utcOffsetSeconds, bool quietAllowed,
                            bool edgeDue = true);

}  // namespace zorelik
