// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <optional>

namespace zorelik {

struct RuleStore;

// Windows are whole minutes and dates change at midnight, so a rule can only begin to hold at
// the start of a minute: the one after now.
QDateTime NextEdgeAfter(const QDateTime& now);

// A rule that will fire at the edge: the first from index `from` on that is enabled, has not
// fired already, and whose condition (time window, days or dates) holds at that moment. A text
// that does not convert never fires, so it is passed over here.
std::optional<int> RuleFiringAt(const RuleStore& store, const QDateTime& edge, int from = 0);

}  // namespace zorelik
