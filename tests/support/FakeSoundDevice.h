// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SoundDevice.h"

#include <QStringList>
#include <functional>

namespace zorelik::test {

// A player whose sounds last as long as the test says: a sound "plays" while duringPlay runs
// inside the wait (where a test can press Esc or start a nested signal) and then ends.
// Every call is written to log, which a test may share with other fakes.
class FakeSoundDevice : public SoundDevice {
  public:
    explicit FakeSoundDevice(QStringList& journal) : log(journal) {}

    bool open(const QString& fileName) override {
        log << "open " + fileName;
        playing_ = false;
        openFile_.clear();
        if (!playable.contains(fileName)) return false;
        openFile_ = fileName;
        return true;
    }
    bool play() override {
        log << "play";
        if (openFile_.isEmpty()) return false;
        playing_ = !refusePlay;
        return true;
    }
    bool playing() const override { return playing_; }
    void stop() override {
        log << "stop";
        playing_ = false;
    }
    void waitWhilePlaying() override {
        log << "wait";
        if (!playing_) return;
        const QString file = openFile_;
        if (duringPlay) duringPlay(file);
        if (playing_ && openFile_ == file) playing_ = false;  // it played to its end
        log << "ended " + file;
    }
    std::optional<quint32> volume() const override {
        if (!volumeReadable) return std::nullopt;
        return volume_;
    }
    void setVolume(quint32 v) override {
        volume_ = v;
        log << QStringLiteral("volume %1").arg(v, 8, 16, QLatin1Char('0'));
    }

    quint32 currentVolume() const { return volume_; }
    void presetVolume(quint32 v) { volume_ = v; }

    QStringList playable;
    bool refusePlay = false;
    bool volumeReadable = true;
    std::function<void(const QString&)> duringPlay;
    QStringList& log;

  private:
    QString openFile_;
    bool playing_ = false;
    quint32 volume_ = 0x12345678;
};

}  // namespace zorelik::test
