// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SoundDevice.h"
#include "platform/ToneDevice.h"

#include <memory>

namespace zorelik {

// The player and the tone output of the sound module, loaded at the first call of either.
// Without the module (or with one that does not load) there is no sound output: every file
// fails to open, the volume cannot be read, and a tone only takes its time.
class SoundModule : public SoundDevice, public ToneDevice {
  public:
    SoundModule();
    ~SoundModule() override;

    bool open(const QString& fileName) override;
    bool play() override;
    bool playing() const override;
    void stop() override;
    void waitWhilePlaying() override;
    std::optional<quint32> volume() const override;
    void setVolume(quint32 volume) override;
    // Readying a signal loads the module too, so that its firing finds it loaded.
    bool prepare(const QString& fileName, quint32 volume) override;
    void release() override;  // of both the player and the tones
    bool startPrepared() override;

    void tone(int frequencyHz, int durationMs) override;
    void prepare(const std::vector<Tone>& tones) override;

    // Loads the module if that has not been tried yet; true when it is loaded.
    bool load() const;

  private:
    mutable bool tried_ = false;
    mutable std::unique_ptr<SoundDevice> player_;
    mutable std::unique_ptr<ToneDevice> tones_;
};

}  // namespace zorelik
