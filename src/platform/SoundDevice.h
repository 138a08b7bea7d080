// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace zorelik {

// The player of signal files: at most one file is open at a time, and the output stream's own
// volume (never the system's master volume).
class SoundDevice {
  public:
    virtual ~SoundDevice() = default;

    // Closes the file that was open (cutting its sound and ending every wait on it), then opens
    // the named file as given. False when it cannot be played at all: an empty name, a missing,
    // unreadable or non-audio file, or (for a player that cannot wait for one) no sound output.
    virtual bool open(const QString& fileName) = 0;
    // Starts the open file and returns at once. False only when no file is open; when the
    // output is away, it is true and the sound starts once the output is back, if that is
    // within the sound's own length.
    virtual bool play() = 0;
    virtual bool playing() const = 0;
    // Stops the sound at once; the file stays open.
    virtual void stop() = 0;
    // Returns when nothing plays: the sound has ended, was stopped, or was cut by another open.
    // Runs a nested event loop meanwhile, so the program stays responsive; when that loop is
    // ended from outside (the program ends), the sound stops and the wait returns.
    virtual void waitWhilePlaying() = 0;

    // Both channels in one value: left in the low 16 bits, right in the high 16 bits,
    // 0xFFFF each at full. Nothing when the volume cannot be read.
    virtual std::optional<quint32> volume() const = 0;
    virtual void setVolume(quint32 volume) = 0;

    // Readies the named file ahead of its signal: decoded, its stream created and paused, so
    // that a later open of the same unchanged file at this volume leaves play() only the
    // start. Leaves the open file (and its sound) alone; a new prepare replaces the last one.
    // False when the file cannot be played. Without an override, nothing is readied.
    virtual bool prepare(const QString& fileName, quint32 volume) {
        (void)fileName;
        (void)volume;
        return false;
    }
    // Drops what prepare readied and no open has taken: its stream and its decoded samples,
    // and a readied sound started by startPrepared that no open has taken (it stops).
    virtual void release() {}
    // Starts the readied sound now, ahead of its open: only its first samples are written,
    // reading no file and asking the server nothing, so that an alarm sounds at its second
    // before any other work of its firing. A later open of the same file at the volume it was
    // readied at takes it as it plays; another open or a release stops it. False, sounding
    // nothing and dropping what was readied, when it can no longer be used as readied: the
    // file has changed since, or the server has gone. Without an override, nothing starts.
    virtual bool startPrepared() { return false; }
};

}  // namespace zorelik
