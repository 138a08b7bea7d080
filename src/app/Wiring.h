#pragma once

#include <memory>

namespace zorelik {

struct RuleStore;
class TForm1;
class TForm2;
class Signal;
class QtSoundDevice;
class QtToneDevice;

// The scheduler, the signal and their adapters, owned for the whole run.
struct Core {
    Core();
    Core(Core&&) noexcept;
    ~Core();

    std::unique_ptr<QtSoundDevice> player;
    std::unique_ptr<QtToneDevice> tones;
    std::unique_ptr<Signal> signal;
};

// Before the main window's creation steps: the tick timer and the Esc key reach the core.
Core BuildCore(RuleStore& store, TForm1& form);
// Once both windows exist.
void WireWindows(Core& core, TForm1& form, TForm2& tv);

}  // namespace zorelik
