// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAudioFormat>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace zorelik {

// A sound file decoded with libsndfile as it is read: stereo float samples at the file's own
// rate, each channel scaled by its gain, followed by a stretch of silence long enough to push
// the last real sample through the output's buffer.
class SoundFileSource : public QIODevice {
  public:
    // Nothing when the name does not lead to a regular file that libsndfile can decode.
    static std::unique_ptr<SoundFileSource> openFile(const QString& fileName);
    ~SoundFileSource() override;

    QAudioFormat format() const { return format_; }
    // The file's own sound, without the silence after it.
    qint64 durationMs() const {
        return format_.sampleRate() > 0 ? framesTotal_ * 1000 / format_.sampleRate() : 0;
    }
    void setGains(float left, float right);
    void setTailBytes(qint64 bytes) { tailBytes_ = bytes; }
    // Called once, from inside a read, when the last byte (the silence included) has been read.
    std::function<void()> onExhausted;

    bool isSequential() const override { return true; }
    bool atEnd() const override { return exhausted_; }
    void close() override;

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    SoundFileSource(SNDFILE* file, int fd, int channels, int rate, qint64 frames);
    void fillSilence(float* out, qint64 frames);

    SNDFILE* file_;
    int fd_;
    int channels_;
    qint64 framesTotal_;
    QAudioFormat format_;
    float gainLeft_ = 1.0f;
    float gainRight_ = 1.0f;
    bool decoded_ = false;  // every frame of the file has been read
    bool exhausted_ = false;
    qint64 tailBytes_ = 0;
    qint64 tailDone_ = 0;
    std::vector<float> frames_;
};

}  // namespace zorelik
