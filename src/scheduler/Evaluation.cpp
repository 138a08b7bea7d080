// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/Evaluation.h"

#include "rules/RuleFields.h"

namespace zorelik {

bool Evaluation::EvaluateRule(const QString& text, int& pos, const QDateTime& now,
                              RuleWindow* window) {
    const QTime t = now.time();
    // With the milliseconds kept, a pass at 12:00:00.500 would already be later than a window end
    // of 12:00.
    const QTime timeOfDay(t.hour(), t.minute(), t.second());  // whole seconds
    const QDate today = now.date();

    // Each read moves pos on, so the times, the period and the days or dates must be read in this
    // order.
    const FieldPair times = ReadTimeFields(text, pos);
    // Both ends belong to the window; one whose start is later than its end holds at no time.
    bool holds = true;
    if (timeOfDay < FieldToTime(times.from)) {
        holds = false;
    } else if (timeOfDay > FieldToTime(times.to)) {
        holds = false;
    }
    if (window) *window = {FieldToTime(times.from), FieldToTime(times.to), false};

    bool onDay = true;
    // A period other than 0 or 1 reads no further field and sets no limit on the day.
    const int period = FieldToInt(ReadPeriodField(text, pos));
    if (period == 0) {
        const QStringView days = ReadDaysField(text, pos);
        // Qt numbers Monday 1 to Sunday 7, so Sunday looks at index 6 of the mask.
        const int p = today.dayOfWeek() - 1;  // Monday first
        // A mask too short for today counts today as off.
        if (p >= days.size() || days[p] == u'0') onDay = false;
    } else if (period == 1) {
        const FieldPair dates = ReadDateFields(text, pos);
        if (today < FieldToDate(dates.from)) {
            onDay = false;
        } else if (today > FieldToDate(dates.to)) {
            onDay = false;
        }
    }
    if (window) window->onDay = onDay;
    return holds && onDay;
}

bool Evaluation::HoldsAt(const QString& text, const QDateTime& at) {
    int pos = 1;
    // Read only to move pos to the times; the mark's value is not looked at here.
    ReadEnabledMark(text, pos);
    return EvaluateRule(text, pos, at);
}

bool Evaluation::holds(const QString& text, int& pos, const QDateTime& now, bool active) const {
    // The window itself is wanted only on the two daylight-saving nights.
    if (!dstNights_.amends()) return EvaluateRule(text, pos, now);
    RuleWindow window;
    const bool wallHolds = EvaluateRule(text, pos, now, &window);
    return dstNights_.holds(wallHolds, active, window);
}

}  // namespace zorelik
