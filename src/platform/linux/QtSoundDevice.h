// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SoundDevice.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

namespace zorelik {

class SoundFileSource;

// The signal player: the file decoded with libsndfile, played on the desktop's sound server,
// at our own stream's volume. Every file gets a stream of its own, created paused when the
// file is opened (or prepared), so that starting it is only letting it go and writing the
// first samples. A sound whose server is away (gone before it started, or while it played)
// waits for the server for as long as the sound would have lasted, and sounds its rest as
// soon as the server is back.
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
    bool startPrepared() override;

    // The stream's buffer: short, until a stream of this player has run dry.
    int bufferMs() const;

  private:
    struct Stream;
    struct Wait;
    std::unique_ptr<Stream> makeStream(const QString& fileName, quint32 volume, bool ahead);
    // Gives the stream its output on the server; false when there is no server.
    bool attachOutput(Stream& stream, bool corked);
    void outputFailed(quint64 stream);
    void retryOutput();
    void dropStream(std::unique_ptr<Stream>& stream);
    void close();
    void finish();
    void feed();
    void applyVolume();
    void noteRanDry();
    void endWhenPlayed();  // all is written: stops once the server has played it out
    void stopAtEnd();      // the current sound stops once its source is read to the end
    // The kernel's word on the readied file (see startPrepared): watched from its readying,
    // so that its start at the firing's second need not look at the file itself.
    void watchFile(Stream& stream);
    bool changedSinceReadied(Stream& stream);
    void readFileEvents(Stream* stream);

    std::unique_ptr<Stream> current_;
    std::unique_ptr<Stream> prepared_;
    // current_ is the readied sound, started by startPrepared and not yet taken by an open.
    bool startedAhead_ = false;
    int inotify_ = -1;
    bool playing_ = false;
    bool ranDry_ = false;
    quint64 sounds_ = 0;   // tells a late notice of an old sound from the current one
    quint64 streams_ = 0;  // tells a late failure of an old stream from the current ones
    quint32 volume_ = 0xFFFFFFFFu;
    std::vector<Wait*> waits_;
    QTimer feeder_;
    QTimer retry_;              // while a sound waits for its server
    QDeadlineTimer giveUp_;     // when the sound would have ended
    bool heard_ = false;        // the current sound has reached the server
    bool silenceTold_ = false;  // a sound that could not be played has been reported
};

}  // namespace zorelik
