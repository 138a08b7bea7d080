#pragma once

#include "platform/ToneDevice.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QAudioSink;
class QIODevice;

namespace zorelik {

// Tones synthesised as a sine wave and written to one output stream of the sound server while
// the caller blocks. The stream stays open across the tones of a melody and closes once idle.
class QtToneDevice : public QObject, public ToneDevice {
  public:
    QtToneDevice();
    ~QtToneDevice() override;

    void tone(int frequencyHz, int durationMs) override;

    static constexpr int SampleRate = 48000;
    // Samples of one tone: a sine at 0.7 of full scale with soft edges against clicks.
    static QByteArray synthesise(int frequencyHz, int durationMs);

  private:
    bool openStream();
    void closeStream();

    QAudioSink* sink_ = nullptr;
    QIODevice* stream_ = nullptr;
    QTimer idle_;
};

}  // namespace zorelik
