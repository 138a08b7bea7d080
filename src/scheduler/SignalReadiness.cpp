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
    // Reading the local time costs a look at the zone's file: ticks far from the lead skip it,
    // by the clock, not by counting ticks, since in the tray the tick sleeps over most seconds.
    // A clock set back makes the wait look longer than a minute: then it looks at once.
    const qint64 nowMs = clock_.epochMs();
    if (nowMs < lookAtMs_ && lookAtMs_ - nowMs <= 60000) return;
    const QDateTime now = clock_.now();
    const QTime t = now.time();
    const int toEdgeMs = 60000 - (t.second() * 1000 + t.msec());
    if (toEdgeMs > LeadMs) {
        // The edge it was readied for has passed: what its firing did not take is not needed.
        if (prepared_) release();
        // A second early, so that a tick that comes a little late still finds the lead.
        lookAtMs_ = nowMs + std::max(0, toEdgeMs - LeadMs - 1000);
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
    edgeMs_ = edge.toMSecsSinceEpoch();
}

void SignalReadiness::StartAtEdge() {
    if (!prepared_ || startedMs_ == edgeMs_) return;
    // A pass or a signal under way fires nothing now: its tick returns at once.
    if (idle_ && !idle_()) return;
    // Only in the edge's own second: a later tick (the machine was busy or asleep) leaves the
    // firing to the scheduler, which then plays the file as it always has.
    const qint64 nowMs = clock_.epochMs();
    if (nowMs < edgeMs_ || nowMs >= edgeMs_ + 1000) return;
    startedMs_ = edgeMs_;
    signal_.StartPreparedSignal();
}

void SignalReadiness::release() {
    if (!prepared_) return;
    signal_.ReleaseSignal();
    prepared_.reset();
    edge_ = QDateTime();
    edgeMs_ = 0;
}

}  // namespace zorelik
