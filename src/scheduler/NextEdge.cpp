// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/NextEdge.h"

#include "rules/AppError.h"
#include "rules/RuleFields.h"
#include "rules/RuleStore.h"
#include "scheduler/Evaluation.h"

#include <algorithm>

namespace zorelik {

// Finds the next minute's start and a rule due to fire there; SignalReadiness feeds the first
// result into the search and resumes it from the returned index plus one.
QDateTime NextEdgeAfter(const QDateTime& now) {
    const QTime t = now.time();
    const QDateTime minute(now.date(), QTime(t.hour(), t.minute()));
    // Strictly later than now: both 09:15:00 and 09:15:59 give 09:16:00.
    return minute.addSecs(60);
}

std::optional<int> RuleFiringAt(const RuleStore& store, const QDateTime& edge, int from) {
    const int count = std::min(store.RuleCount, MaxRules);
    // A negative `from` starts at 0; one past the last rule yields nullopt.
    for (int i = std::max(from, 0); i < count; ++i) {
        if (store.RuleActive[i]) continue;
        const QString& text = store.Rules[i];
        int pos = 1;
        if (!ReadEnabledMark(text, pos)) continue;
        try {
            if (Evaluation::HoldsAt(text, edge)) return i;
        } catch (const AppError&) {
        }
    }
    return std::nullopt;
}

}  // namespace zorelik
