// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/WakePlan.h"

#include "platform/Clock.h"
#include "platform/WakeAlarm.h"
#include "rules/AppError.h"
#include "rules/RuleFields.h"
#include "scheduler/Evaluation.h"

#include <QStringList>
#include <QTimeZone>
#include <algorithm>

namespace zorelik {

namespace {

// A date rule may open next in a year's time; a year and a day covers a leap year too.
constexpr int HorizonDays = 367;
// A sleep of weeks is looked back on as far as a year: older windows are not worth a line.
constexpr int LookBackDays = 366;
constexpr qint64 ReplanMs = 6 * 3600 * 1000;

// The start of an enabled rule's window, or nothing for a rule that is off. Throws AppError
// for a start that does not convert.
std::optional<QTime> WindowStart(const QString& text) {
    int pos = 1;
    if (!ReadEnabledMark(text, pos)) return std::nullopt;
    return FieldToTime(ReadTimeFields(text, pos).from);
}

// A wall-clock time on day d in the zone that `like` is in.
QDateTime Moment(const QDateTime& like, const QDate& d, const QTime& t) {
    if (like.timeSpec() == Qt::TimeZone) return QDateTime(d, t, like.timeZone());
    return QDateTime(d, t, like.timeSpec(), like.offsetFromUtc());
}

// The moment the window of an enabled rule starting at `from` opens on day d, if the rule
// applies that day: its start, or, when the spring change skips that time, the change itself
// (where the tick fires such a window).
std::optional<QDateTime> Opening(const QString& text, const QDateTime& like, const QDate& d,
                                 const QTime& from) {
    const QDateTime start = Moment(like, d, from);
    if (start.isValid() && start.time() == from) {
        if (!Evaluation::HoldsAt(text, start)) return std::nullopt;
        // In the hour the autumn change repeats, the window opens in its first pass.
        for (const int shift : {3600, 1800}) {
            const QDateTime earlier = start.addSecs(-shift);
            if (earlier.date() == d && earlier.time() == from) return earlier;
        }
        return start;
    }
    // The day's condition read on the wall clock's own fields, which no zone moves.
    if (!Evaluation::HoldsAt(text, QDateTime(d, from, Qt::UTC))) return std::nullopt;
    const QTimeZone zone =
        like.timeSpec() == Qt::TimeZone ? like.timeZone() : QTimeZone::systemTimeZone();
    const QTimeZone::OffsetData change = zone.nextTransition(QDateTime(d, QTime(0, 0), zone));
    if (!change.atUtc.isValid()) return std::nullopt;
    const QDateTime at = change.atUtc.toTimeZone(zone);
    if (at.date() != d) return std::nullopt;
    return at;
}

}  // namespace

std::optional<QDateTime> NextRisingEdge(const RuleStore& store, const QDateTime& after) {
    std::optional<QDateTime> best;
    const int count = std::min(store.RuleCount, MaxRules);
    for (int i = 0; i < count; ++i) {
        const QString& text = store.Rules[i];
        try {
            const std::optional<QTime> from = WindowStart(text);
            if (!from) continue;
            for (int day = 0; day <= HorizonDays; ++day) {
                const QDate d = after.date().addDays(day);
                if (best && Moment(after, d, *from) > best->addSecs(3600)) break;
                const std::optional<QDateTime> start = Opening(text, after, d, *from);
                if (!start || *start <= after) continue;
                if (!best || *start < *best) best = start;
                break;
            }
        } catch (const AppError&) {
        }
    }
    return best;
}

std::vector<MissedWindow> WindowsMissed(const RuleStore& store, const QDateTime& seen,
                                        const QDateTime& now) {
    std::vector<MissedWindow> missed;
    if (!seen.isValid() || !now.isValid() || now <= seen) return missed;
    const QDate first = std::max(seen.date(), now.date().addDays(-LookBackDays));
    const int count = std::min(store.RuleCount, MaxRules);
    for (int i = 0; i < count; ++i) {
        const QString& text = store.Rules[i];
        try {
            const std::optional<QTime> from = WindowStart(text);
            if (!from) continue;
            MissedWindow m{i, ReadRuleRow(text).name, {}, 0};
            for (QDate d = first; d <= now.date(); d = d.addDays(1)) {
                const std::optional<QDateTime> opening = Opening(text, now, d, *from);
                if (!opening) continue;
                const QDateTime& start = *opening;
                if (start <= seen || start > now) continue;
                // Windows never cross midnight: only today's can still hold, and that one
                // fires at the next pass.
                if (d == now.date() && Evaluation::HoldsAt(text, now)) continue;
                m.at = start;
                ++m.times;
            }
            if (m.times > 0) missed.push_back(std::move(m));
        } catch (const AppError&) {
        }
    }
    return missed;
}

QString MissedWindowsText(const std::vector<MissedWindow>& missed, MissedBecause because) {
    QStringList lines;
    const QString opening =
        because == MissedBecause::Asleep
            ? QStringLiteral("Пока компьютер спал, прошло время правила")
            : QStringLiteral("Пока программа не работала, прошло время правила");
    for (const MissedWindow& m : missed) {
        QString line = QStringLiteral("%1 «%2»: %3")
                           .arg(opening, m.name, m.at.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        if (m.times > 1) line += QStringLiteral(" (пропущено раз: %1)").arg(m.times);
        lines << line;
    }
    return lines.join(u'\n');
}

WakePlanner::WakePlanner(const RuleStore& store, const Clock& clock, WakeAlarm& alarm)
    : store_(store), clock_(clock), alarm_(alarm) {}

bool WakePlanner::stale(qint64 nowMs) const {
    if (!plannedAtMs_ || count_ != store_.RuleCount) return true;
    // A clock set back may bring an edge nearer; the edge passing (a firing) moves it on. A
    // plan is made afresh every few hours as well, for a change of the time zone's rules and
    // for a horizon that moves on with the days.
    if (nowMs < *plannedAtMs_ || nowMs - *plannedAtMs_ >= ReplanMs) return true;
    if (edge_ && nowMs >= edgeMs_) return true;
    const int count = std::min(store_.RuleCount, MaxRules);
    for (int i = 0; i < count; ++i) {
        if (texts_[i] != store_.Rules[i]) return true;
    }
    return false;
}

void WakePlanner::plan() {
    count_ = store_.RuleCount;
    for (int i = 0; i < MaxRules; ++i) texts_[i] = i < count_ ? store_.Rules[i] : QString();
    const QDateTime now = clock_.now();
    plannedAtMs_ = now.toMSecsSinceEpoch();
    edge_ = NextRisingEdge(store_, now);
    edgeMs_ = edge_ ? edge_->toMSecsSinceEpoch() : 0;
}

QDateTime WakePlanner::lastSeen() const {
    return lastSeenMs_ ? QDateTime::fromMSecsSinceEpoch(*lastSeenMs_) : QDateTime();
}

void WakePlanner::Tick() {
    const qint64 nowMs = clock_.epochMs();
    if (!asleep_) lastSeenMs_ = nowMs;
    if (stale(nowMs)) plan();
    std::optional<qint64> wanted;
    if (edge_) {
        // Inside the lead (or an edge found too late for it) the wake goes to the edge itself:
        // a sleep that begins now still ends in time for the firing.
        const qint64 edge = edgeMs_ / 1000;
        wanted = (edge - LeadSeconds) * 1000 > nowMs ? edge - LeadSeconds : edge;
    }
    // The first plan is always told, so that "nothing to wake for" is known too.
    if (told_ && wanted == armed_) return;
    told_ = true;
    armed_ = wanted;
    if (wanted) {
        alarm_.arm(*wanted);
    } else {
        alarm_.clear();
    }
}

void WakePlanner::BeforeSleep() {
    asleep_ = true;
    const std::optional<qint64> before = armed_;
    Tick();
    // Asked again when unchanged: a wake that was lost is armed anew.
    if (armed_ && armed_ == before) alarm_.arm(*armed_);
}

std::vector<MissedWindow> WakePlanner::Resumed() {
    std::vector<MissedWindow> missed;
    if (asleep_) missed = WindowsMissed(store_, lastSeen(), clock_.now());
    asleep_ = false;
    plannedAtMs_.reset();  // the next tick plans afresh
    return missed;
}

std::vector<MissedWindow> WakePlanner::MissedSince(const QDateTime& ended) const {
    const QDateTime now = clock_.now();
    if (!ended.isValid() || ended >= now || ended.secsTo(now) >= LookBackSeconds) return {};
    return WindowsMissed(store_, ended, now);
}

}  // namespace zorelik
