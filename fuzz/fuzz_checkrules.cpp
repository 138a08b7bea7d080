// The tick over any rule texts at any time of day: it never faults, every error is one of the
// evaluation's own, a failing text is not reported on every tick, the tick's guard is
// always cleared, and only enabled rules change their state.

#include "FakeClock.h"
#include "FakeTimer.h"
#include "FuzzSupport.h"
#include "platform/AppShell.h"
#include "platform/ScreenSaverKeepAlive.h"
#include "platform/ShellLauncher.h"
#include "platform/SignalPort.h"
#include "platform/TopLevelWindows.h"
#include "rules/AppError.h"
#include "rules/RuleStore.h"
#include "rules/RuleText.h"
#include "rules/Settings.h"
#include "rules/SettingsHost.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerHost.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <QSet>

using namespace zorelik;
using zorelik::fuzz::Check;

namespace {

struct Shell : AppShell {
    bool trayActive() const override { return true; }
    bool trayAnimated() const override { return animated; }
    void setTrayAnimated(bool on) override { animated = on; }
    void restoreApplication() override {}
    void minimizeApplication() override {}
    void bringToFront() override {}
    void processPendingEvents() override {}
    bool animated = false;
};
struct Quiet : SignalPort, ShellLauncher, TopLevelWindows, ScreenSaverKeepAlive {
    void PlaySignal(const QString&) override {}
    void ShellLaunch(const QString&, const QString&, const QString&) override {}
    std::vector<WindowId> enumerate() override { return {7}; }
    QString title(WindowId) override { return QStringLiteral("XYZ"); }
    bool exists(WindowId w) override { return w == 7; }
    WindowId foreground() override { return 0; }
    void setForeground(WindowId) override {}
    void close(WindowId) override {}
    void keepAlive(bool) override {}
};
struct Host : SchedulerHost {
    int selectedRow() const override { return 0; }
    void selectAndShowRule(int) override { ++firings; }
    void setGroupCaption(const QString&) override {}
    bool screenSaverOff() const override { return false; }
    QString tvPath() const override { return {}; }  // no hand-over file is written
    QString tvTitle() const override { return QStringLiteral("XYZ"); }
    int firings = 0;
};
struct NoWidgets : SettingsHost {
    bool ringOnEvent() const override { return false; }
    void setRingOnEvent(bool) override {}
    bool screenSaverOff() const override { return false; }
    void setScreenSaverOff(bool) override {}
    bool tvWindowExists() const override { return false; }
    QString tvPath() const override { return {}; }
    QString tvTitle() const override { return {}; }
    void addRuleRow(const QString&, bool) override {}
    void selectRuleRow(int) override {}
    void showRule(int) override {}
    void startTick() override {}
};

bool OwnMessage(const QString& m) {
    return (m.startsWith(u'\'') &&
            (m.endsWith(QStringLiteral("' is not a valid time")) ||
             m.endsWith(QStringLiteral("' is not a valid integer value")))) ||
           (m.startsWith(QStringLiteral("''")) && m.endsWith(QStringLiteral("'' - неверная дата")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int ticks = in.ConsumeIntegralInRange(1, 6);
    QList<QDateTime> times;
    for (int k = 0; k < ticks; ++k) {
        const QDate day = QDate(2000, 1, 1).addDays(in.ConsumeIntegralInRange(0, 9000));
        times << QDateTime(
            day, QTime::fromMSecsSinceStartOfDay(in.ConsumeIntegralInRange(0, 86400 * 1000 - 1)));
    }
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QStringList texts = fuzz::FromFileBytes(QByteArray::fromStdString(rest)).split(u'\n');

    RuleStore store;
    NoWidgets widgets;
    Settings settings(store, widgets, QStringLiteral("/nonexistent/zorelik"));
    Host host;
    Shell shell;
    Quiet quiet;
    test::FakeClock clock;
    test::FakeTimer timer2;
    Scheduler scheduler(store, settings, host,
                        SchedulerPorts{clock, timer2, shell, quiet, quiet, quiet, quiet});
    settings.SchedulerReady = true;

    store.RuleCount = int(qMin<qsizetype>(texts.size(), MaxRules));
    for (int i = 0; i < store.RuleCount; ++i) store.Rules[i] = texts[i];

    auto tick = [&] {
        const auto before = store.RuleActive;
        bool failed = false;
        try {
            scheduler.Timer1Timer();
        } catch (const AppError& e) {
            Check(OwnMessage(e.message()), "an error of the evaluation", e.message());
            failed = true;
        }
        Check(!scheduler.TickBusy, "the tick's guard is cleared");
        for (int i = 0; i < store.RuleCount; ++i) {
            int pos = 1;
            ExtractField(store.Rules[i], pos, u",");
            if (ExtractField(store.Rules[i], pos, u",") != u"T")
                Check(store.RuleActive[i] == before[i], "a disabled rule keeps its state",
                      store.Rules[i]);
        }
        return failed;
    };
    for (const QDateTime& t : times) {
        clock.set(t);
        tick();
    }
    // A failing text is reported once (a failing firing once per rising edge): with the texts
    // and the time unchanged, the ticks fall quiet.
    const int distinct =
        int(QSet<QString>(store.Rules.begin(), store.Rules.begin() + store.RuleCount).size());
    for (int k = 0; k < distinct; ++k) tick();
    Check(!tick(), "a failing rule is not reported on every tick");
    return 0;
}
