// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Wiring.h"

#include "platform/linux/AlignedSecondTimer.h"
#include "platform/linux/DesktopNotifications.h"
#include "platform/linux/IntervalTimer.h"
#include "platform/linux/ProcessLauncher.h"
#include "platform/linux/ScreenSaverInhibitor.h"
#include "platform/linux/SoundModule.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/XcbTopLevelWindows.h"
#include "scheduler/FiringNotices.h"
#include "scheduler/QuietSeconds.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SignalReadiness.h"
#include "signal/Signal.h"
#include "ui/ErrorReport.h"
#include "ui/RuleEditor.h"
#include "ui/TForm1.h"
#include "ui/TrayShell.h"

#include <Qt>
#include <ctime>

namespace zorelik {

namespace {

// After a tick: sitting in the tray with nothing under way, the tick sleeps over the seconds
// at which no rule can change (see QuietSeconds.h), so that an idle tray program wakes a few
// times a minute instead of every second. Anything else ticks every second, as before.
void PlanNextTick(AlignedSecondTimer& timer, TForm1& form, const Scheduler& scheduler,
                  const Signal& signal) {
    if (!timer.enabled()) return;
    // The screen-saver keep-alive acts on every tick; a busy tick or a sounding signal may
    // still be in a firing.
    const bool quiet = form.settings().SchedulerReady && form.shell().inTray() &&
                       !form.screenSaverOff() && !scheduler.TickBusy &&
                       !signal.MediaPlayer1.playing();
    if (!quiet) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    if (!localtime_r(&now.tv_sec, &local)) return;
    timer.sleepUntil(NextTickSecond(now.tv_sec, local.tm_gmtoff, true));
}

}  // namespace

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
    core.notifications = std::make_unique<DesktopNotifications>(QStringLiteral("Зорелик"),
                                                                QStringLiteral("zorelik"));
    core.notices = std::make_unique<FiringNotices>(*core.notifications);
    scheduler->setNotices(core.notices.get());
    // The notice's buttons: the window's "Отключить звонок" for its rule, with the signal
    // silenced as Esc does; "Открыть" as the tray's "Настройки...".
    core.notices->onSwitchOff = [signal, scheduler](int rule) {
        signal->Silence();
        Guarded([scheduler, rule] { scheduler->SwitchOffRingingOf(rule); });
    };
    core.notices->onOpen = [&form](const QString& token) {
        Guarded([&form, &token] { form.shell().bringUpOnRequest(token); });
    };
    core.readiness = std::make_unique<SignalReadiness>(
        store, *core.clock, *core.signal,
        [scheduler, &form] { return form.settings().SchedulerReady && !scheduler->TickBusy; });
    SignalReadiness* readiness = core.readiness.get();
    readiness->onFiringAhead = [&form] { form.shell().readyToRestore(); };
    // Esc silences the signal and sends the window back to the tray.
    form.onEscape = [signal] { signal->FormKeyDown(Qt::Key_Escape); };
    form.editor().setSignal(signal);
    // The window's handlers Timer1Timer, Timer2Timer and OffButtonClick.
    AlignedSecondTimer* timer1 = core.timer1.get();
    core.timer1->onTimeout = [scheduler, readiness, timer1, signal, &form] {
        Guarded([scheduler] { scheduler->Tick(); });
        Guarded([readiness] { readiness->Tick(); });
        Guarded([&form] { form.shell().TrayTick(); });
        PlanNextTick(*timer1, form, *scheduler, *signal);
    };
    // Out of the tray (restored, a firing, a second start, the tray host gone) the status
    // caption and the user's edits are evaluated every second again, from the next second.
    form.shell().onTrayLeft = [timer1] { timer1->wake(); };
    core.timer2->onTimeout = [scheduler] { Guarded([scheduler] { scheduler->RepetitionDue(); }); };
    form.setTickTimer(core.timer1.get());
    form.editor().onOffButton = [scheduler] {
        Guarded([scheduler] { scheduler->SwitchOffRinging(); });
    };
    form.editor().onRuleDeleted = [scheduler](int s) { scheduler->RuleDeleted(s); };
    return core;
}

}  // namespace zorelik
