// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Wiring.h"

#include "platform/linux/AlignedSecondTimer.h"
#include "platform/linux/DesktopNotifications.h"
#include "platform/linux/IntervalTimer.h"
#include "platform/linux/LastRunFile.h"
#include "platform/linux/LogindSleepWatch.h"
#include "platform/linux/ProcessLauncher.h"
#include "platform/linux/ScreenSaverInhibitor.h"
#include "platform/linux/SoundModule.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/SystemWake.h"
#include "platform/linux/XcbTopLevelWindows.h"
#include "platform/linux/ZoneWatch.h"
#include "rules/RuleStore.h"
#include "scheduler/FiringNotices.h"
#include "scheduler/QuietSeconds.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SignalReadiness.h"
#include "scheduler/WakePlan.h"
#include "signal/Signal.h"
#include "ui/ErrorReport.h"
#include "ui/RuleEditor.h"
#include "ui/TForm1.h"
#include "ui/TrayShell.h"

#include <QCoreApplication>
#include <QTimer>
#include <Qt>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace zorelik {

namespace {

// After a tick: sitting in the tray with nothing under way, the tick sleeps over the seconds
// at which no rule can change (see QuietSeconds.h), so that an idle tray program wakes once a
// minute instead of every second. Anything else ticks every second, as before.
void PlanNextTick(AlignedSecondTimer& timer, const Clock& clock, TForm1& form,
                  const UserOptions& options, const Scheduler& scheduler, const Signal& signal,
                  const SignalReadiness& readiness, const RuleStore& store) {
    if (!timer.enabled()) return;
    // The screen-saver keep-alive acts on every tick; a busy tick or a sounding signal may
    // still be in a firing.
    const bool quiet = scheduler.SchedulerReady && form.shell().inTray() &&
                       !options.screenSaverOff && !scheduler.TickBusy && !signal.sounding();
    if (!quiet) return;
    // The zone as last read (ZoneWatch reads it again when it changes): no look at its file.
    const QDateTime now = clock.now();
    const qint64 second = now.toSecsSinceEpoch();
    // Every second through the edges when a rule fires at the coming one (or did at the one
    // just passed), when a fired rule's window may end, and across a change of the zone's
    // offset (the daylight-saving nights' first pass after the change).
    const std::optional<qint64> announced = readiness.announcedEdge();
    bool due = (announced && *announced >= second - 1) ||
               now.offsetFromUtc() != now.addSecs(120).offsetFromUtc();
    for (int i = 0; i < std::min(store.RuleCount, MaxRules) && !due; ++i) due = store.RuleActive[i];
    timer.sleepUntil(NextTickSecond(second, now.offsetFromUtc(), true, due));
}

// Before a sleep the helper has this long to arm its timer; logind waits for us meanwhile.
constexpr int SettleBeforeSleepMs = 2000;

// The computer's wake for the next firing, and the sleep and resume that logind tells of.
void WireSleep(Core& core, RuleStore& store, TForm1& form) {
    core.wake = std::make_unique<SystemWake>(QCoreApplication::applicationDirPath());
    core.wake->onStatus = [&form](const QString& status) { form.setStatusLine(status); };
    form.setStatusLine(core.wake->status());
    core.planner = std::make_unique<WakePlanner>(store, *core.clock, *core.wake);
    core.lastRun = std::make_unique<LastRunFile>();
    core.sleep = std::make_unique<LogindSleepWatch>();

    WakePlanner* planner = core.planner.get();
    SystemWake* wake = core.wake.get();
    LastRunFile* lastRun = core.lastRun.get();
    AlignedSecondTimer* timer1 = core.timer1.get();
    DesktopNotifications* notifications = core.notifications.get();
    core.sleep->onSleep = [planner, wake, lastRun] {
        Guarded([planner] { planner->BeforeSleep(); });
        wake->settle(SettleBeforeSleepMs);
        // Should the machine not come back (a battery that runs out), the next start still
        // knows what it saw last.
        lastRun->write(planner->lastSeen());
    };
    core.sleep->onResume = [planner, lastRun, timer1, notifications] {
        const std::vector<MissedWindow> missed = planner->Resumed();
        lastRun->remove();
        // The aligned tick may have slept past many seconds: start it afresh and tick now, so
        // that a rule whose window still holds fires at once and the wake is planned again.
        if (timer1->enabled()) {
            timer1->setEnabled(false);
            timer1->setEnabled(true);
            if (timer1->onTimeout) timer1->onTimeout();
        }
        TellMissedWindows(notifications, MissedWindowsText(missed, MissedBecause::Asleep));
    };
    if (!core.sleep->start()) {
        std::fprintf(stderr,
                     "zorelik: logind cannot be followed (%s): a sleep is not seen, and the "
                     "rules it passes over are not told\n",
                     qPrintable(core.sleep->failure()));
    }
}

}  // namespace

void TellMissedWindows(DesktopNotifications* notifications, const QString& text) {
    if (text.isEmpty()) return;
    // A notification where the desktop shows them, else the error report's box (which says it
    // on stderr itself); either after the handler that found them, so that a firing that still
    // holds comes first.
    auto tell = [notifications, text](bool server) {
        if (server) {
            std::fprintf(stderr, "zorelik: %s\n", qPrintable(text));
            notifications->post(FiringNotices::MissedNotice(text));
        } else {
            QTimer::singleShot(0, qApp, [text] { ShowErrorReport(text); });
        }
    };
    if (!notifications)
        tell(false);
    else if (const std::optional<bool> known = notifications->serverPresent())
        tell(*known);
    else  // at start the server may not have answered yet
        QObject::connect(notifications, &DesktopNotifications::serverKnown, notifications, tell,
                         Qt::SingleShotConnection);
}

void Core::tellMissedSinceLastRun() {
    const QDateTime ended = lastRun->read();
    lastRun->remove();  // a run under way: a crash must not tell the same again
    TellMissedWindows(notifications.get(),
                      MissedWindowsText(planner->MissedSince(ended), MissedBecause::NotRunning));
}

void Core::noteRunEnded() {
    if (planner && lastRun) lastRun->write(planner->lastSeen());
}

Core::Core() = default;
Core::Core(Core&&) noexcept = default;
Core::~Core() = default;

Core BuildCore(RuleStore& store, Settings& settings, const UserOptions& options, TForm1& form) {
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
        store, form.editor(), options, settings,
        SchedulerPorts{*core.clock, *core.timer2, form.shell(), *core.signal, *core.launcher,
                       *core.windows, *core.keepAlive});

    Signal* signal = core.signal.get();
    Scheduler* scheduler = core.scheduler.get();
    scheduler->onActionFailed = [&form](const QString& message) { form.setStatusLine(message); };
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
        [scheduler] { return scheduler->SchedulerReady && !scheduler->TickBusy; });
    SignalReadiness* readiness = core.readiness.get();
    readiness->onFiringAhead = [&form] { form.shell().readyToRestore(); };
    // Esc silences the signal and sends the window back to the tray.
    form.onEscape = [signal] { signal->SilenceByUser(); };
    // Closing during a signal silences it first; once the window has closed, the program ends
    // and no later firing of the pass still running sounds.
    form.onClosing = [signal] { signal->Silence(); };
    QObject::connect(&form, &TForm1::mainWindowClosed, &form, [signal] { signal->EndSignals(); });
    form.editor().setSignal(signal);
    // The window's handlers Timer1Timer, Timer2Timer and OffButtonClick.
    AlignedSecondTimer* timer1 = core.timer1.get();
    WireSleep(core, store, form);
    WakePlanner* planner = core.planner.get();
    SystemClock* clock = core.clock.get();
    core.timer1->onTimeout = [scheduler, readiness, planner, timer1, clock, signal, &form, &options,
                              &store] {
        // At a firing's second its readied signal starts before anything else: the window,
        // the clock's zone and the X server come after the first sound (the firing takes it
        // as it plays; readiness->Tick stops one that no rule took).
        Guarded([readiness] { readiness->StartAtEdge(); });
        Guarded([scheduler] { scheduler->Tick(); });
        if (scheduler->SchedulerReady) Guarded([planner] { planner->Tick(); });
        Guarded([readiness] { readiness->Tick(); });
        PlanNextTick(*timer1, *clock, form, options, *scheduler, *signal, *readiness, store);
    };
    // Out of the tray (restored, a firing, a second start, the tray host gone) the status
    // caption and the user's edits are evaluated every second again, from the next second.
    form.shell().onTrayLeft = [timer1] { timer1->wake(); };
    // A new zone: the C library has read it; the next whole second ticks in it (a tick asleep
    // until the lead wakes), and the computer's wake is planned afresh.
    core.zone = std::make_unique<ZoneWatch>();
    QObject::connect(core.zone.get(), &ZoneWatch::changed, core.zone.get(), [timer1, planner] {
        planner->ZoneChanged();
        timer1->wake();
    });
    core.timer2->onTimeout = [scheduler] { Guarded([scheduler] { scheduler->RepetitionDue(); }); };
    form.setTickTimer(core.timer1.get());
    form.editor().onOffButton = [scheduler] {
        Guarded([scheduler] { scheduler->SwitchOffRinging(); });
    };
    form.editor().onRuleDeleted = [scheduler](int s) { scheduler->RuleDeleted(s); };
    return core;
}

}  // namespace zorelik
