#pragma once

#include "platform/SoundDevice.h"

#include <QAudio>
#include <QAudioDevice>
#include <QObject>
#include <memory>
#include <vector>

class QAudioSink;
class QEventLoop;

namespace zorelik {

class SoundFileSource;

// The signal player: the file decoded with libsndfile, played through Qt Multimedia to the
// desktop's sound server, at our own stream's volume.
class QtSoundDevice : public QObject, public SoundDevice {
  public:
    QtSoundDevice();
    ~QtSoundDevice() override;

    bool open(const QString& fileName) override;
    bool play() override;
    bool playing() const override { return playing_; }
    void stop() override;
    void waitWhilePlaying() override;
    std::optional<quint32> volume() const override { return volume_; }
    void setVolume(quint32 volume) override;

  private:
    void close();
    void finish();
    void applyVolume();

    std::unique_ptr<SoundFileSource> source_;
    QAudioDevice output_;
    QAudioSink* sink_ = nullptr;
    bool playing_ = false;
    quint64 sounds_ = 0;  // tells a late notice of an old sound from the current one
    quint32 volume_ = 0xFFFFFFFFu;
    std::vector<QEventLoop*> waits_;
};

}  // namespace zorelik
