// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/SignalReadiness.h"

#include "platform/Clock.h"
#include "rules/RuleFields.h"
#include "rules/RuleStore.h"
#include "scheduler/NextEdge.h"
#include "signal/SignalPreparation.h"

#include <algorithm>

namespace zorelik {

SignalReadiness::SignalReadiness(const RuleStore& store, const Clock& clock,
                                 SignalPreparation& signal, std::function<bool()> idle)
    : store_(store), clock_(clock), signal_(signal), idle_(std::move(idle)) {}

void SignalReadiness::Tick() {
    if (idle_ && !idle_()) return;
    // Reading the local time costs a look at the zone's file: ticks that cannot reach the lead
    // skip it. A tick that came late (a busy machine) only makes the next look later; a
    // firing that finds nothing readied plays as it always has.
    if (ticksToSkip_ > 0) {
        --ticksToSkip_;
        return;
    }
    const QDateTime now = clock_.now();
    const QTime t = now.time();
    const int toEdgeMs = 60000 - (t.second() * 1000 + t.msec());
    if (toEdgeMs > LeadMs) {
        // The edge it was readied for has passed: what its firing did not take is not needed.
        if (prepared_) release();
        ticksToSkip_ = std::max(0, (toEdgeMs - LeadMs) / 1000 - 2);
        return;
    }
    // Every tick before the edge looks again: the rule may have been switched off or edited.
    const QDateTime edge = NextEdgeAfter(now);
    const std::optional<int> first = RuleFiringAt(store_, edge);
    if (first && edge != announced_) {
        announced_ = edge;
        if (onFiringAhead) onFiringAhead();
    }
    std::optional<QString> wanted;
    for (std::optional<int> i = first; i; i = RuleFiringAt(store_, edge, *i + 1)) {
        // The first sound of that tick is the first firing rule's that has a signal.
        int pos = 1;
        SkipToSignal(store_.Rules[*i], pos);
        wanted = ReadSignal(store_.Rules[*i], pos);
        if (wanted) break;
    }
    if (wanted == prepared_ && edge == edge_) return;
    release();
    if (!wanted) return;
    signal_.PrepareSignal(*wanted);
    prepared_ = std::move(wanted);
    edge_ = edge;
}

void SignalReadiness::release() {
    if (!prepared_) return;
    signal_.ReleaseSignal();
    prepared_.reset();
    edge_ = QDateTime();
}

}  // namespace zorelik
