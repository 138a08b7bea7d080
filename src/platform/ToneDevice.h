// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace zorelik {

// A plain tone through the sound output.
class ToneDevice {
  public:
    virtual ~ToneDevice() = default;
    // Sounds frequencyHz for durationMs and returns after exactly that time, handling no events
    // meanwhile. Without a sound output it still takes the time, silently.
    virtual void tone(int frequencyHz, int durationMs) = 0;

    struct Tone {
        int frequencyHz;
        int durationMs;
        bool operator==(const Tone&) const = default;
    };
    // Readies the output for these tones ahead of their calls: the stream opened and paused,
    // so that tone() calls in this order start sounding at once and follow each other without
    // a gap. Any other call ends the readiness and sounds as usual. Without an override,
    // nothing is readied.
    virtual void prepare(const std::vector<Tone>& tones) { (void)tones; }
    // Drops what prepare readied and no call has used.
    virtual void release() {}
};

}  // namespace zorelik
