// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AppShell.h"
#include "platform/SoundDevice.h"
#include "platform/ToneDevice.h"
#include "signal/SignalPort.h"
#include "signal/SignalPreparation.h"

#include <QString>
#include <QtGlobal>

namespace zorelik {

// The alarm signal: a file played at the signal volume, or the four-tone melody when the file
// cannot be opened; the user silences it, and tries a file before choosing it.
class Signal : public SignalPort, public SignalPreparation {
  public:
    // Both channels at 0xFF00 of 0xFFFF while a signal plays.
    static constexpr quint32 SignalVolume = 0xFF00FF00u;
    static constexpr int MaxToneMs = 10000;

    Signal(SoundDevice& player, ToneDevice& tones, AppShell& shell);

    // Returns when the sound has ended or been stopped, or after the melody. Events are handled
    // meanwhile, so a nested call may cut this call's sound; each call restores the volume it
    // read, so the outermost one restores the volume from before any signal.
    void PlaySignal(const QString& fileName) override;
    // The file is readied at the signal volume; a file that cannot be played readies the
    // melody instead.
    void PrepareSignal(const QString& fileName) override;
    void ReleaseSignal() override;
    bool StartPreparedSignal() override;
    void AlarmMelody();
    void Sound(quint16 frequency, quint16 duration);
    // The user's silence: stops a sounding signal (the melody ends by itself) and sends the
    // application back to the tray. The main window maps its key (Esc) to it.
    void SilenceByUser();
    // Stops a sounding signal (the melody ends by itself), as the user's silence does.
    void Silence();
    // Whether a sound of the player is under way.
    bool sounding() const { return MediaPlayer1.playing(); }
    // The program is ending: the sound stops now, and no later signal of this run sounds.
    void EndSignals();
    bool ending() const { return ending_; }

  private:
    bool startPlaying(const QString& fileName);

    // The one player shared by every signal of the program.
    SoundDevice& MediaPlayer1;

    ToneDevice& tones_;
    AppShell& shell_;
    bool ending_ = false;
};

}  // namespace zorelik
