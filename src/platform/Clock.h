// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

namespace zorelik {

// The local date and time of day, with millisecond resolution.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The same moment as milliseconds since the epoch; a system clock reads it without the
    // time zone.
    virtual qint64 epochMs() const { return now().toMSecsSinceEpoch(); }
};

}  // namespace zorelik
