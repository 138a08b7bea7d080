#include "app/Wiring.h"

#include "platform/linux/QtSoundDevice.h"
#include "platform/linux/QtToneDevice.h"
#include "signal/Signal.h"
#include "ui/MainForm.h"
#include "ui/RuleEditor.h"
#include "ui/TVConfigForm.h"

#include <Qt>

namespace zorelik {

Core::Core() = default;
Core::Core(Core&&) noexcept = default;
Core::~Core() = default;

Core BuildCore(RuleStore&, TForm1& form) {
    Core core;
    core.player = std::make_unique<QtSoundDevice>();
    core.tones = std::make_unique<QtToneDevice>();
    core.signal = std::make_unique<Signal>(*core.player, *core.tones, form);
    // Esc silences the signal and sends the window back to the tray.
    form.onEscape = [signal = core.signal.get()] { signal->FormKeyDown(Qt::Key_Escape); };
    form.editor().setSignal(core.signal.get());
    return core;
}

void WireWindows(Core&, TForm1&, TForm2&) {}

}  // namespace zorelik
