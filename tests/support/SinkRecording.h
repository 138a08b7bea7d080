// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class QProcess;

namespace zorelik::test {

// One stretch of a steady tone found in a recording.
struct ToneRun {
    double frequencyHz;
    double startMs;
    double lengthMs;
    double peak;
};

// What the sound server's test sink played, recorded from its monitor with parecord (mono,
// 16 bit, 44100 Hz) for as long as the recorder lives.
class SinkRecorder {
  public:
    explicit SinkRecorder(QString wavPath);
    ~SinkRecorder();
    // Lets the last sound reach the file, then ends the recorder.
    void stop();
    bool started() const;

  private:
    QString path_;
    std::unique_ptr<QProcess> process_;
};

struct ToneSegment {
    int frequencyHz;  // 0 for silence
    int lengthMs;
    double amplitude = 0.5;
};

// Writes a sound file of the given libsndfile format (e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_16)
// made of sine segments. False when libsndfile cannot write it.
bool writeSound(const QString& path, int sfFormat, int rate, int channels,
                const QVector<ToneSegment>& segments);

// The steady tones of a recorded file, in order, shorter blips left out.
QVector<ToneRun> toneRuns(const QString& wavPath);
QString describe(const QVector<ToneRun>& runs);

}  // namespace zorelik::test
