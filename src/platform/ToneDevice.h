#pragma once

namespace zorelik {

// A plain tone through the sound output.
class ToneDevice {
  public:
    virtual ~ToneDevice() = default;
    // Sounds frequencyHz for durationMs and returns after exactly that time, handling no events
    // meanwhile. Without a sound output it still takes the time, silently.
    virtual void tone(int frequencyHz, int durationMs) = 0;
};

}  // namespace zorelik
