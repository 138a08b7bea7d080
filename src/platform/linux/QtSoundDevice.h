// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SoundDevice.h"

#include <QAudio>
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

class QAudioSink;
class QEventLoop;
class QIODevice;

namespace zorelik {

class SoundFileSource;

// The signal player: the file decoded with libsndfile, played through Qt Multimedia to the
// desktop's sound server, at our own stream's volume. Every file gets a stream of its own,
// created paused when the file is opened (or prepared), so that starting it is only letting
// it go and writing the first samples.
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
    bool prepare(const QString& fileName, quint32 volume) override;
    void release() override;

    // The stream's buffer: short, until a stream of this player has run dry.
    int bufferMs() const;

  private:
    struct Stream;
    std::unique_ptr<Stream> makeStream(const QString& fileName, quint32 volume, bool ahead);
    void dropStream(std::unique_ptr<Stream>& stream);
    void close();
    void finish();
    void feed();
    void applyVolume();
    void noteRanDry();

    std::unique_ptr<Stream> current_;
    std::unique_ptr<Stream> prepared_;
    bool playing_ = false;
    bool ranDry_ = false;
    quint64 sounds_ = 0;  // tells a late notice of an old sound from the current one
    quint32 volume_ = 0xFFFFFFFFu;
    std::vector<QEventLoop*> waits_;
    QTimer feeder_;
};

}  // namespace zorelik
