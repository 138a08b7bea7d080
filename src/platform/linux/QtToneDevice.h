// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ToneDevice.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <cstddef>
#include <memory>
#include <vector>

class QElapsedTimer;

namespace zorelik {

class PulseStream;

// Tones synthesised as a sine wave and written to one output stream of the sound server while
// the caller blocks. The stream stays open across the tones of a melody and closes once idle;
// one whose server went away is made again at the next tone.
class QtToneDevice : public QObject, public ToneDevice {
  public:
    QtToneDevice();
    ~QtToneDevice() override;

    void tone(int frequencyHz, int durationMs) override;
    void prepare(const std::vector<Tone>& tones) override;
    void release() override;

    static constexpr int SampleRate = 48000;
    // Samples of one tone: a sine at 0.7 of full scale with soft edges against clicks.
    static QByteArray synthesise(int frequencyHz, int durationMs);

  private:
    bool openStream();
    void playReadied(const QElapsedTimer& clock, qint64 deadline);
    // Writes samples[written, until) as the stream takes them, until deadline (ns on clock).
    void writeFor(const QElapsedTimer& clock, qint64 deadline, const QByteArray& samples,
                  qint64& written, qint64 until);
    void closeStream();

    std::unique_ptr<PulseStream> out_;
    bool waiting_ = false;  // opened ahead, nothing written yet
    QTimer idle_;
    // The tones readied ahead, synthesised back to back, and where the next call's begin.
    std::vector<Tone> readied_;
    std::vector<qint64> readiedEnds_;  // bytes up to the end of each tone
    QByteArray readiedSamples_;
    std::size_t nextReadied_ = 0;
    qint64 readiedWritten_ = 0;
};

}  // namespace zorelik
