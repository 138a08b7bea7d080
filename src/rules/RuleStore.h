// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/RuleText.h"

#include <QString>
#include <array>

namespace zorelik {

// The rules in memory. Row i of the rule list, Rules[i] and RuleActive[i] are one rule.
struct RuleStore {
    std::array<QString, MaxRules> Rules;
    int RuleCount = 0;
    std::array<bool, MaxRules> RuleActive{};

    bool full() const { return RuleCount >= MaxRules; }
    // Adds NewRuleText(RuleCount + 1), inactive; returns its index, or -1 when the store is full.
    int AppendRule();
    // Removes rule s (0 <= s < RuleCount); later rules and their flags move down one place.
    void DeleteRule(int s);
};

}  // namespace zorelik
