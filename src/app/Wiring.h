// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>

namespace zorelik {

struct RuleStore;
class Settings;
struct UserOptions;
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
class SystemWake;
class WakePlanner;
class LogindSleepWatch;
class LastRunFile;
class DesktopNotifications;
class FiringNotices;
class ZoneWatch;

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
    std::unique_ptr<SystemWake> wake;            // the computer woken for the next firing
    std::unique_ptr<WakePlanner> planner;
    std::unique_ptr<LogindSleepWatch> sleep;  // the machine's sleep and resume
    std::unique_ptr<LastRunFile> lastRun;     // the instant the last run ended
    std::unique_ptr<ZoneWatch> zone;          // the local time zone, read again when it changes

    // After the load: the windows that went by while the program was not running, told once.
    void tellMissedSinceLastRun();
    // At the end of the run: the instant up to which the rules were seen.
    void noteRunEnded();
};

// The one place that tells the user of rule windows that opened and closed unseen (while the
// computer slept or the program was not running): one line per rule, on stderr and in a
// desktop notification, or in the error report's box where the desktop has no notifications.
void TellMissedWindows(DesktopNotifications* notifications, const QString& text);

// Before the main window's creation steps: the tick, the repetition, Esc and the editor's
// buttons reach the core.
Core BuildCore(RuleStore& store, Settings& settings, const UserOptions& options, TForm1& form);

}  // namespace zorelik
