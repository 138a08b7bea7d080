// SPDX-License-Identifier: GPL-3.0-or-later
#include "signal/Signal.h"

#include <Qt>
#include <cstddef>
#include <vector>

namespace zorelik {

namespace {

const std::vector<ToneDevice::Tone> Melody = {{2000, 100}, {1000, 100}, {500, 100}, {3000, 100}};

}  // namespace

Signal::Signal(SoundDevice& player, ToneDevice& tones, AppShell& shell)
    : MediaPlayer1(player), tones_(tones), shell_(shell) {}

void Signal::PlaySignal(const QString& fileName) {
    if (ending_) return;
    // Each call keeps its own saved value; a value that could not be read is never restored.
    const std::optional<quint32> savedVolume = MediaPlayer1.volume();
    MediaPlayer1.setVolume(SignalVolume);
    if (startPlaying(fileName))
        MediaPlayer1.waitWhilePlaying();
    else
        AlarmMelody();
    if (savedVolume) MediaPlayer1.setVolume(*savedVolume);
}

bool Signal::startPlaying(const QString& fileName) {
    // Whatever goes wrong while opening or starting only means the melody sounds instead.
    try {
        return MediaPlayer1.open(fileName) && MediaPlayer1.play();
    } catch (...) {
        return false;
    }
}

void Signal::PrepareSignal(const QString& fileName) {
    ReleaseSignal();
    if (!MediaPlayer1.prepare(fileName, SignalVolume)) tones_.prepare(Melody);
}

void Signal::ReleaseSignal() {
    MediaPlayer1.release();
    tones_.release();
}

bool Signal::StartPreparedSignal() {
    // PlaySignal of the readied file sets this volume before it opens the file: started here,
    // the file is already what that open would start.
    if (ending_ || MediaPlayer1.playing()) return false;
    try {
        return MediaPlayer1.startPrepared();
    } catch (...) {
        return false;  // the firing plays the file as it would have
    }
}

void Signal::AlarmMelody() {
    for (std::size_t k = 0; k < Melody.size(); ++k) {
        if (k > 0) shell_.processPendingEvents();
        if (ending_) return;  // asked to end while the last tone sounded
        Sound(quint16(Melody[k].frequencyHz), quint16(Melody[k].durationMs));
    }
}

void Signal::Sound(quint16 frequency, quint16 duration) {
    tones_.tone(frequency == 0 ? 1 : frequency, qMin<int>(duration, MaxToneMs));
}

void Signal::SilenceByUser() {
    Silence();
    shell_.minimizeApplication();
}

void Signal::Silence() {
    if (MediaPlayer1.playing()) MediaPlayer1.stop();
}

void Signal::EndSignals() {
    ending_ = true;
    ReleaseSignal();
    if (MediaPlayer1.playing()) MediaPlayer1.stop();
}

}  // namespace zorelik
