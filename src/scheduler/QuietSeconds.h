// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace zorelik {

// The rules change state only around a minute's start: a window begins to hold at hh:mm:00,
// stops holding at hh:mm:01 after its end, and days and dates change at midnight; the signal
// is readied in the three seconds before a minute. Sitting in the tray, the tick may therefore
// sleep over seconds 2..56 of every minute, waking only for those and every TrayWatchSeconds
// to follow the tray host.
inline constexpr int TrayWatchSeconds = 5;

// The next whole second (counted from the epoch, UTC) after `nowSecond` at which the tick has
// to run. Without `quietAllowed`, or when the local time is not a whole number of minutes off
// UTC (its minute starts would fall inside a UTC minute), that is the very next second.
std::int64_t NextTickSecond(std::int64_t nowSecond, long utcOffsetSeconds, bool quietAllowed);

}  // namespace zorelik
