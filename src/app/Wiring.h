// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace zorelik {

struct RuleStore;
class TForm1;
class TForm2;
class Signal;
class SoundModule;
class Scheduler;
class SystemClock;
class AlignedSecondTimer;
class IntervalTimer;
class ProcessLauncher;
class XcbTopLevelWindows;
class ScreenSaverInhibitor;
class SignalReadiness;
class DesktopNotifications;
class FiringNotices;

// The scheduler, the signal and their adapters, owned for the whole run.
struct Core {
    Core();
    Core(Core&&) noexcept;
    ~Core();

    std::unique_ptr<SoundModule> sound;  // the player and the tones
    std::unique_ptr<Signal> signal;
    std::unique_ptr<SystemClock> clock;
    std::unique_ptr<AlignedSecondTimer> timer1;
    std::unique_ptr<IntervalTimer> timer2;
    std::unique_ptr<ProcessLauncher> launcher;
    std::unique_ptr<XcbTopLevelWindows> windows;
    std::unique_ptr<ScreenSaverInhibitor> keepAlive;
    std::unique_ptr<DesktopNotifications> notifications;
    std::unique_ptr<FiringNotices> notices;  // each firing's notification
    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<SignalReadiness> readiness;  // the next firing's signal, readied ahead
};

// Before the main window's creation steps: the tick, the repetition, Esc and the editor's
// buttons reach the core.
Core BuildCore(RuleStore& store, TForm1& form);

}  // namespace zorelik
