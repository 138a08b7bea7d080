// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated day (or more) of the scheduler on a fake clock, one tick per simulated second:
// 21 rules fire and stop, repetitions run, and between ticks the user edits rules the way the
// editor does (enable, disable, new times, delete and add, a save). Every firing and every stop
// is checked against an independent model of the rules; the heap is sampled every simulated
// hour. Built with the sanitizers, it also ends with a leak check.
//
//   zorelik_soak [HOURS]   (default 24)

#include "platform/AppShell.h"
#include "platform/ScreenSaverKeepAlive.h"
#include "platform/ShellLauncher.h"
#include "platform/TopLevelWindows.h"
#include "platform/linux/LinuxSettingsLocation.h"
#include "rules/AppError.h"
#include "rules/RuleList.h"
#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "rules/UserOptions.h"
#include "scheduler/Scheduler.h"
#include "signal/SignalPort.h"
#include "support/FakeClock.h"
#include "support/FakeTimer.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// From the sanitizer runtime's allocator interface (g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace zorelik;

namespace {

size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Counting doubles of the ports: nothing in them grows with the number of events.
struct Counts {
    long firings = 0, launches = 0, plays = 0, closes = 0, keepAlives = 0, pumps = 0;
};

struct Shell : AppShell {
    bool tray = true, animated = false;
    bool trayActive() const override { return tray; }
    bool trayAnimated() const override { return animated; }
    void setTrayAnimated(bool on) override { animated = on; }
    void restoreApplication() override { tray = false; }
    void minimizeApplication() override { tray = true; }
    void bringToFront() override {}
    void processPendingEvents() override {}
};
struct Signal : SignalPort {
    Counts& c;
    explicit Signal(Counts& counts) : c(counts) {}
    void PlaySignal(const QString&) override { ++c.plays; }
};
struct Launcher : ShellLauncher {
    Counts& c;
    explicit Launcher(Counts& counts) : c(counts) {}
    ProcessId ShellLaunch(const QString&, const QString&, const QString&) override {
        ++c.launches;
        return 0;
    }
};
struct Windows : TopLevelWindows {
    Counts& c;
    explicit Windows(Counts& counts) : c(counts) {}
    std::vector<WindowId> enumerate() override { return {0x400001}; }
    QString title(WindowId) override { return QStringLiteral("TV Viewer"); }
    bool exists(WindowId w) override { return w == 0x400001; }
    WindowId foreground() override { return 0; }
    void setForeground(WindowId) override {}
    void close(WindowId) override { ++c.closes; }
};
struct KeepAlive : ScreenSaverKeepAlive {
    Counts& c;
    explicit KeepAlive(Counts& counts) : c(counts) {}
    void keepAlive(bool wanted) override { c.keepAlives += wanted; }
};
struct List : RuleList {
    Counts& c;
    int row = -1;
    explicit List(Counts& counts) : c(counts) {}
    void addRuleRow(const QString&, bool) override {}
    void selectRuleRow(int r) override { row = r; }
    int selectedRow() const override { return row; }
    void ShowRule(int) override { ++c.firings; }
    void showRuleState(const QString&) override {}
    void setRingOnEvent(bool) override {}
};
// One rule as the model knows it; text() is what the editor would store.
struct Rule {
    bool enabled = true;
    int from = 0, to = 0;  // minutes of the day
    QString days = QStringLiteral("1111111");
    bool tv = false;
    int times = 1, minutes = 1;
    bool active = false;  // the model's idea of RuleActive

    QString text(int n) const {
        auto hhmm = [](int m) { return QString::asprintf("%02d%02d", m / 60, m % 60); };
        const QString repeat =
            times > 1 ? QStringLiteral("1:%1;%2").arg(times).arg(minutes) : QStringLiteral("0");
        return QStringLiteral("Правило %1,%2,%3-%4,0:%5,1:/sounds/ring%1.wav,%6,%7")
            .arg(n)
            .arg(enabled ? QStringLiteral("T") : QStringLiteral("F"))
            .arg(hhmm(from), hhmm(to), days, repeat,
                 tv ? QStringLiteral("0:%1").arg(n)
                    : QStringLiteral("1:/usr/bin/news --rule %1").arg(n));
    }
    // The window holds from its first minute through second 0 of its last minute.
    bool holds(const QDateTime& now) const {
        const QTime t = now.time();
        const int s = t.hour() * 3600 + t.minute() * 60 + t.second();
        return s >= from * 60 && s <= to * 60 && days[now.date().dayOfWeek() - 1] != u'0';
    }
};

// A rule whose window starts at `from` minutes (random when negative).
Rule RandomRule(QRandomGenerator& rng, int from = -1) {
    Rule r;
    r.from = qMin(24 * 60 - 1, from >= 0 ? from : int(rng.bounded(24 * 60)));
    r.to = qMin(24 * 60 - 1, r.from + int(rng.bounded(0, 30)));
    for (auto& d : r.days) d = rng.bounded(4) ? u'1' : u'0';
    r.tv = rng.bounded(3) == 0;
    if (rng.bounded(3) == 0) {
        r.times = int(rng.bounded(2, 5));
        r.minutes = int(rng.bounded(1, 15));
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int hours = argc > 1 ? std::atoi(argv[1]) : 24;
    QRandomGenerator rng(20240101);
    QTemporaryDir dir;
    Counts counts;

    RuleStore store;
    UserOptions options{true, true, dir.filePath(QStringLiteral("tvviewer")),
                        QStringLiteral("TV Viewer")};
    LinuxSettingsLocation location;
    Settings settings(store, options, dir.filePath(QStringLiteral("zorelik")), location);
    List list(counts);
    Shell shell;
    Signal signal(counts);
    Launcher launcher(counts);
    Windows windows(counts);
    KeepAlive keepAlive(counts);
    test::FakeClock clock(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    test::FakeTimer timer2;
    Scheduler scheduler(store, list, options, settings,
                        SchedulerPorts{clock, timer2, shell, signal, launcher, windows, keepAlive});
    timer2.onTimeout = [&] { scheduler.RepetitionDue(); };  // as the main window routes it
    scheduler.SchedulerReady = true;
    settings.AppRunning = true;

    std::vector<Rule> model;
    for (int i = 0; i < MaxRules; ++i) {
        model.push_back(RandomRule(rng));
        store.Rules[store.AppendRule()] = model.back().text(i + 1);
    }

    long expectedFirings = 0, expectedStops = 0, repetitions = 0, edits = 0, errors = 0;
    int timer2Starts = 0;
    qint64 timer2Due = -1;  // ms on the fake clock when Timer2's period ends
    std::vector<size_t> heap;
    QStringList problems;

    const qint64 ticks = qint64(hours) * 3600;
    for (qint64 tick = 1; tick <= ticks; ++tick) {
        clock.advanceMs(1000);
        const QDateTime now = clock.now();
        const qint64 nowMs = now.toMSecsSinceEpoch();

        // What the tick must do, from the model.
        long fires = 0, stops = 0;
        for (Rule& r : model) {
            if (!r.enabled) continue;
            const bool h = r.holds(now);
            fires += h && !r.active;
            stops += !h && r.active && r.tv;
            r.active = h;
        }
        const long firingsBefore = counts.firings, closesBefore = counts.closes;
        try {
            scheduler.Tick();
        } catch (const AppError& e) {
            ++errors;
            problems << e.message();
        }
        expectedFirings += fires;
        expectedStops += stops;
        if (counts.firings - firingsBefore != fires || counts.closes - closesBefore != stops) {
            problems << QStringLiteral("%1: %2 firings and %3 stops, expected %4 and %5")
                            .arg(now.toString(Qt::ISODate))
                            .arg(counts.firings - firingsBefore)
                            .arg(counts.closes - closesBefore)
                            .arg(fires)
                            .arg(stops);
        }

        // Timer2 runs on the fake clock too: a new period starts whenever it is switched on or
        // given a new interval.
        if (timer2.starts != timer2Starts) {
            timer2Starts = timer2.starts;
            timer2Due = nowMs + timer2.interval();
        }
        if (timer2.enabled() && timer2Due >= 0 && nowMs >= timer2Due) {
            timer2Due += timer2.interval();
            const long before = counts.firings;
            const int repeating = scheduler.RepeatingRule;
            try {
                timer2.fire();
            } catch (const AppError& e) {
                ++errors;
                problems << e.message();
            }
            if (repeating >= 0) {
                ++repetitions;
                ++expectedFirings;
                if (counts.firings - before != 1) problems << QStringLiteral("repetition lost");
            }
            if (timer2.starts != timer2Starts) {
                timer2Starts = timer2.starts;
                timer2Due = nowMs + timer2.interval();
            }
        }

        // The user at the editor, every few minutes: the edited rule is stored and saved.
        if (tick % 173 == 0) {
            ++edits;
            const int i = int(rng.bounded(store.RuleCount));
            switch (rng.bounded(5)) {
                case 0:  // the check mark: the flag stays as it was
                    model[i].enabled = !model[i].enabled;
                    SetRuleEnabled(store.Rules[i], model[i].enabled);
                    break;
                case 1:
                case 2: {  // new times or days, often for a few minutes from now
                    const bool enabled = model[i].enabled, active = model[i].active;
                    const QTime t = now.time();
                    model[i] =
                        RandomRule(rng, t.hour() * 60 + t.minute() + int(rng.bounded(-5, 20)));
                    model[i].enabled = enabled;
                    model[i].active = active;
                    store.Rules[i] = model[i].text(i + 1);
                    break;
                }
                case 3: {  // delete, then add a new one at the end
                    store.DeleteRule(i);
                    scheduler.RuleDeleted(i);
                    model.erase(model.begin() + i);
                    const int k = store.AppendRule();
                    const QTime t = now.time();
                    model.push_back(RandomRule(rng, t.hour() * 60 + t.minute() + 1));
                    store.Rules[k] = model.back().text(k + 1);
                    break;
                }
                case 4:  // the off button
                    scheduler.SwitchOffRinging();
                    break;
            }
            try {
                settings.SaveSettings();
            } catch (const AppError& e) {
                ++errors;
                problems << e.message();
            }
        }
        if (tick % 3600 == 0) heap.push_back(HeapInUse());
    }

    std::printf("simulated hours    %d (%lld ticks, %ld edits)\n", hours, ticks, edits);
    std::printf("firings            %ld (expected %ld, of them %ld repetitions)\n", counts.firings,
                expectedFirings, repetitions);
    std::printf("stops (TV closed)  %ld (expected %ld)\n", counts.closes, expectedStops);
    std::printf("launches %ld, signal plays %ld, keep-alives %ld, errors %ld\n", counts.launches,
                counts.plays, counts.keepAlives, errors);
    std::printf("heap in use, KiB, per hour:");
    for (size_t b : heap) std::printf(" %zu", b / 1024);
    std::printf("\n");
    long growth = 0;
    for (size_t h = 1; h < heap.size(); ++h) growth = qMax(growth, long(heap[h]) - long(heap[0]));
    std::printf("growth after the first hour: %ld bytes\n", growth);

    bool ok = problems.isEmpty() && counts.firings == expectedFirings &&
              counts.closes == expectedStops && counts.launches == counts.firings;
    // Allocator caches and the profile module's buffers may wobble by a few KiB, never climb.
    if (growth > 64 * 1024) {
        std::printf("FAIL: the heap grows\n");
        ok = false;
    }
    for (const QString& p : problems.mid(0, 20)) std::printf("problem: %s\n", qPrintable(p));
#if defined(__SANITIZE_ADDRESS__)
    if (__lsan_do_recoverable_leak_check() != 0) {
        std::printf("FAIL: leaks\n");
        ok = false;
    } else {
        std::printf("leak check: no leaks\n");
    }
#endif
    std::printf("%s\n", ok ? "soak OK" : "soak FAILED");
    return ok ? 0 : 1;
}
