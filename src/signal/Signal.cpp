#include "signal/Signal.h"

#include <Qt>

namespace zorelik {

Signal::Signal(SoundDevice& player, ToneDevice& tones, AppShell& shell)
    : MediaPlayer1(player), tones_(tones), shell_(shell) {}

void Signal::PlaySignal(const QString& fileName) {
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

void Signal::AlarmMelody() {
    Sound(2000, 100);
    shell_.processPendingEvents();
    Sound(1000, 100);
    shell_.processPendingEvents();
    Sound(500, 100);
    shell_.processPendingEvents();
    Sound(3000, 100);
}

void Signal::Sound(quint16 frequency, quint16 duration) {
    tones_.tone(frequency == 0 ? 1 : frequency, qMin<int>(duration, MaxToneMs));
}

bool Signal::FormKeyDown(int key) {
    if (key != Qt::Key_Escape) return false;
    if (MediaPlayer1.playing()) MediaPlayer1.stop();
    shell_.minimizeApplication();
    return true;
}

void Signal::WaveTestClick(const QString& text) {
    PlaySignal(text);
}

}  // namespace zorelik
