// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorelik {

// The alarm signal as the scheduler and the editor use it.
class SignalPort {
  public:
    virtual ~SignalPort() = default;
    // Plays the file and returns when it has ended or been stopped; when it cannot be opened,
    // plays the four-tone melody instead. Keeps the program responsive while it waits.
    virtual void PlaySignal(const QString& fileName) = 0;
    // The user's try of a file before choosing it: played as a signal is.
    virtual void TestSignal(const QString& fileName) { PlaySignal(fileName); }
};

}  // namespace zorelik
