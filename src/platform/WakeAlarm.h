// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace zorelik {

// Wakes the computer from sleep at one moment: the next firing's, a little ahead of it.
class WakeAlarm {
  public:
    virtual ~WakeAlarm() = default;
    // The computer is to be awake at epochSecond (seconds since the epoch, UTC); this replaces
    // the moment asked for before. Asking again for the same moment makes sure it is still
    // armed (and arms it again if it was lost).
    virtual void arm(qint64 epochSecond) = 0;
    // No wake is wanted any more.
    virtual void clear() = 0;
};

}  // namespace zorelik
