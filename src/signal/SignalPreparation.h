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
    // Gives back whatever was readied and not used (a readied file started ahead and not
    // played by its firing stops).
    virtual void ReleaseSignal() = 0;
    // At the firing's second, before its other work: starts the readied file now, so that the
    // firing's PlaySignal of that file finds it sounding. False when nothing started (the
    // melody is readied, nothing is, or what was readied is stale); the firing then plays as
    // it would have without this call.
    virtual bool StartPreparedSignal() { return false; }
};

}  // namespace zorelik
