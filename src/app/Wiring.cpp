// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Wiring.h"

#include "platform/linux/AlignedSecondTimer.h"
#include "platform/linux/IntervalTimer.h"
#include "platform/linux/ProcessLauncher.h"
#include "platform/linux/ScreenSaverInhibitor.h"
#include "platform/linux/SoundModule.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/XcbTopLevelWindows.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SignalReadiness.h"
#include "signal/Signal.h"
#include "ui/ErrorReport.h"
#include "ui/RuleEditor.h"
#include "ui/TForm1.h"

#include <Qt>

namespace zorelik {

Core::Core() = default;
Core::Core(Core&&) noexcept = default;
Core::~Core() = default;

Core BuildCore(RuleStore& store, TForm1& form) {
    Core core;
    core.sound = std::make_unique<SoundModule>();
    core.signal = std::make_unique<Signal>(*core.sound, *core.sound, form.shell());
    core.clock = std::make_unique<SystemClock>();
    core.timer1 = std::make_unique<AlignedSecondTimer>();
    core.timer2 = std::make_unique<IntervalTimer>();
    core.launcher = std::make_unique<ProcessLauncher>();
    core.windows = std::make_unique<XcbTopLevelWindows>();
    core.keepAlive = std::make_unique<ScreenSaverInhibitor>();
    core.scheduler = std::make_unique<Scheduler>(
        store, form.settings().SchedulerReady, form,
        SchedulerPorts{*core.clock, *core.timer2, form.shell(), *core.signal, *core.launcher,
                       *core.windows, *core.keepAlive});

    Signal* signal = core.signal.get();
    Scheduler* scheduler = core.scheduler.get();
    core.readiness = std::make_unique<SignalReadiness>(
        store, *core.clock, *core.signal,
        [scheduler, &form] { return form.settings().SchedulerReady && !scheduler->TickBusy; });
    SignalReadiness* readiness = core.readiness.get();
    readiness->onFiringAhead = [&form] { form.shell().readyToRestore(); };
    // Esc silences the signal and sends the window back to the tray.
    form.onEscape = [signal] { signal->FormKeyDown(Qt::Key_Escape); };
    form.editor().setSignal(signal);
    // The window's handlers Timer1Timer, Timer2Timer and OffButtonClick.
    core.timer1->onTimeout = [scheduler, readiness, &form] {
        Guarded([scheduler] { scheduler->Tick(); });
        Guarded([readiness] { readiness->Tick(); });
        Guarded([&form] { form.shell().TrayTick(); });
    };
    core.timer2->onTimeout = [scheduler] { Guarded([scheduler] { scheduler->RepetitionDue(); }); };
    form.setTickTimer(core.timer1.get());
    form.editor().onOffButton = [scheduler] {
        Guarded([scheduler] { scheduler->SwitchOffRinging(); });
    };
    form.editor().onRuleDeleted = [scheduler](int s) { scheduler->RuleDeleted(s); };
    return core;
}

}  // namespace zorelik
