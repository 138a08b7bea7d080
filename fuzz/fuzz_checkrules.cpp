// SPDX-License-Identifier: GPL-3.0-or-later
// The tick over any rule texts at any time of day: it never faults, every error is one of the
// evaluation's own, a failing text is not reported on every tick, the tick's guard is
// always cleared, and only enabled rules change their state.

#include "FuzzSupport.h"
#include "support/PortRig.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <QSet>

using namespace zorelik;
using zorelik::fuzz::Check;

namespace {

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

    test::SchedulerRig rig;  // no TV program: no hand-over file is written
    rig.store.RuleCount = int(qMin<qsizetype>(texts.size(), MaxRules));
    for (int i = 0; i < rig.store.RuleCount; ++i) rig.store.Rules[i] = texts[i];
    RuleStore& store = rig.store;
    Scheduler& scheduler = rig.scheduler;

    auto tick = [&] {
        const auto before = store.RuleActive;
        bool failed = false;
        try {
            scheduler.Tick();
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
        rig.clock.set(t);
        tick();
    }
    // A text that does not evaluate is reported once, a firing that fails once per rule (its
    // rising edge is taken): with the texts and the time unchanged, the ticks fall quiet.
    const int distinct =
        int(QSet<QString>(store.Rules.begin(), store.Rules.begin() + store.RuleCount).size());
    for (int k = 0; k < distinct + store.RuleCount; ++k) tick();
    Check(!tick(), "a failing rule is not reported on every tick");
    return 0;
}
