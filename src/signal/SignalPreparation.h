// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorelik {

// Readying the alarm signal of a rule that is about to fire, so that its firing only starts
// the sound.
class SignalPreparation {
  public:
    virtual ~SignalPreparation() = default;
    // The signal PlaySignal(fileName) would sound: the file, or the melody when the file
    // cannot be played. Replaces what was readied before.
    virtual void PrepareSignal(const QString& fileName) = 0;
    // Gives back whatever was readied and not used.
    virtual void ReleaseSignal() = 0;
};

}  // namespace zorelik
