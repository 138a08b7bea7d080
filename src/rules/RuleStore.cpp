// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/RuleStore.h"

namespace zorelik {

int RuleStore::AppendRule() {
    if (full()) return -1;
    const int k = RuleCount++;
    // The count is raised first, so index 3 gets number 4.
    Rules[k] = NewRuleText(RuleCount);
    RuleActive[k] = false;
    return k;
}

void RuleStore::DeleteRule(int s) {
    if (s < 0 || s >= RuleCount) return;
    --RuleCount;
    // Runs upward so that each slot is copied before it is overwritten.
    for (int j = s; j < RuleCount; ++j) {
        Rules[j] = Rules[j + 1];
        RuleActive[j] = RuleActive[j + 1];
    }
}

}  // namespace zorelik
