// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/FiringNotices.h"

#include "rules/AppError.h"
#include "rules/RuleFields.h"

#include <QStringList>
#include <algorithm>

namespace zorelik {

namespace {

// Takes hours and minutes by place: "0730" becomes "07:30".
QString TimeText(const QString& field) {
    return field.left(2) + QLatin1Char(':') + field.mid(2, 2);
}

// Lists the days that are on, Monday first: "1010000" gives "пн ср". As in the evaluation, a day
// beyond the end of a short mask is off; with no day on the result is empty.
QString DaysText(const QString& mask) {
    static const char16_t* const names[] = {u"пн", u"вт", u"ср", u"чт", u"пт", u"сб", u"вс"};
    QStringList days;
    for (int d = 0; d < 7; ++d) {
        if (d < mask.size() && mask[d] != u'0') days << QString::fromUtf16(names[d]);
    }
    if (days.size() == 7) return QStringLiteral("ежедневно");
    return days.join(u' ');
}

// How many times a repeating rule rings in all; 0 when it does not repeat.
int RingsInAll(const RuleFields& r) {
    // The count includes the first ring, so an amount of 1 means no repetition and gives 0.
    return r.repeat && r.timesAmount > 1 ? r.timesAmount : 0;
}

}  // namespace

FiringNotices::FiringNotices(Notifications& notifications) : notifications_(notifications) {
    // The callback captures this, so the object must stay in place for as long as notifications_
    // may call it.
    notifications_.onAction = [this](Notifications::Handle handle, const QString& key,
                                     const QString& token) { actionInvoked(handle, key, token); };
}

// Builds the notice without posting it. Repetition 0 is the first ring; failure, when not empty,
// becomes the last line of the body.
Notifications::Notice FiringNotices::FiringNotice(const QString& text, int repetition,
                                                  bool switchedOff, const QString& failure) {
    Notifications::Notice notice;
    notice.critical = true;
    QStringList lines;
    // Declared outside the try because the choice of buttons needs it; it stays 0 for a text that
    // does not convert.
    int rings = 0;
    try {
        const RuleFields r = ReadRuleFields(text);
        notice.summary = r.name;
        QString when = TimeText(r.timeFrom) + u'–' + TimeText(r.timeTo);
        if (r.period == 0) {
            const QString days = DaysText(r.days);
            if (!days.isEmpty()) when += QStringLiteral(", ") + days;
        } else {
            when += QStringLiteral(", с %1 по %2").arg(r.dateFrom, r.dateTo);
        }
        lines << when;
        if (r.action == 0) {
            lines << QStringLiteral("Запуск ТВ-программы, канал %1").arg(r.channel);
        } else if (!r.commandLine.isEmpty() && !r.commandLine.startsWith(u' ')) {
            // A command line that is empty or starts with a space gets no line.
            lines << QStringLiteral("Запуск: %1").arg(r.commandLine);
        }
        rings = RingsInAll(r);
        // Tested before the repetition number, so a notice that is switched off no longer promises
        // further rings.
        if (rings > 0 && switchedOff) {
            lines << QStringLiteral("Повтор звонка отключён");
        } else if (rings > 0 && repetition > 0) {
            // Of 3 rings 2 are repetitions, so the second ring reads "1 из 2".
            lines << QStringLiteral("Повтор %1 из %2").arg(repetition).arg(rings - 1);
        } else if (rings > 0) {
            lines << QStringLiteral("Звонок повторится ещё %1 раз(а), через %2 мин.")
                         .arg(rings - 1)
                         .arg(r.minutesBetween);
        }
    } catch (const AppError&) {
        // A text that does not convert still fired: its name is enough of a trace.
        notice.summary = ReadRuleRow(text).name;
    }
    if (notice.summary.trimmed().isEmpty()) notice.summary = QStringLiteral("Зорелик");
    // Added after the catch, so a failure is told even when the rule's text does not convert.
    if (!failure.isEmpty()) lines << failure;
    notice.body = lines.join(u'\n');
    // The button goes only once a repeat has been switched off; a rule that does not repeat keeps
    // it.
    if (!(rings > 0 && switchedOff))
        notice.actions << Notifications::Action{SwitchOffKey, QStringLiteral("Отключить звонок")};
    notice.actions << Notifications::Action{OpenKey, QStringLiteral("Открыть")};
    notice.clickKey = OpenKey;
    return notice;
}

Notifications::Notice FiringNotices::MissedNotice(const QString& lines) {
    Notifications::Notice notice;
    notice.critical = true;
    notice.summary = QStringLiteral("Правила, которые не сработали");
    notice.body = lines;
    notice.actions << Notifications::Action{OpenKey, QStringLiteral("Открыть")};
    notice.clickKey = OpenKey;
    return notice;
}

void FiringNotices::fired(int rule, const QString& text, int repetitionsLeft) {
    if (rule < 0 || rule >= MaxRules) return;
    int rings = 0;
    try {
        // A text that does not convert leaves rings at 0, and the notice is posted all the same.
        rings = RingsInAll(ReadRuleFields(text));
    } catch (const AppError&) {
    }
    // Repetition k of a rule that rings n times comes when n - k are left.
    const int repetition = repetitionsLeft > 0 ? std::max(1, rings - repetitionsLeft) : 0;
    Shown& s = shown_[rule];
    // The rule's previous handle goes in and the returned one is kept, for the later updates of
    // this notice.
    s.handle = notifications_.post(FiringNotice(text, repetition, false), s.handle);
    s.text = text;
    s.failure.clear();
    s.switchedOff = false;
    s.repetition = repetition;
    // True while more rings are to come: of 3 rings, at repetitions 0 and 1 but not at 2.
    s.announcesRings = rings > 0 && repetition < rings - 1;
}

void FiringNotices::repetitionSwitchedOff(int rule) {
    if (rule < 0 || rule >= MaxRules) return;
    Shown& s = shown_[rule];
    // Acts once per firing: the flag cleared below stops a second call, and a notice of the last
    // ring is left as it is.
    if (s.handle == 0 || !s.announcesRings) return;
    s.announcesRings = false;
    s.switchedOff = true;
    // Built from the text kept at the firing, so a rule edited since does not alter its notice; an
    // earlier failure is carried along.
    notifications_.post(FiringNotice(s.text, s.repetition, true, s.failure), s.handle);
}

void FiringNotices::actionFailed(int rule, const QString& message) {
    if (rule < 0 || rule >= MaxRules) return;
    Shown& s = shown_[rule];
    if (s.handle == 0) return;
    // Kept as well as shown, so that switching the repeat off later does not drop the message.
    s.failure = message;
    notifications_.post(FiringNotice(s.text, s.repetition, s.switchedOff, s.failure), s.handle);
}

void FiringNotices::ruleDeleted(int s) {
    if (s < 0 || s >= MaxRules) return;
    // Moves later entries down one place, in step with RuleStore::DeleteRule: after deleting 2,
    // entry 3 is entry 2. The deleted entry lands at the end, where it is cleared.
    std::rotate(shown_.begin() + s, shown_.begin() + s + 1, shown_.end());
    shown_.back() = Shown{};
}

void FiringNotices::actionInvoked(Notifications::Handle handle, const QString& key,
                                  const QString& activationToken) {
    if (key == SwitchOffKey) {
        const auto it = std::find_if(shown_.begin(), shown_.end(),
                                     [handle](const Shown& s) { return s.handle == handle; });
        // The place in shown_ is the rule's index. A handle no longer held there, as after its
        // rule was deleted, still calls back, with -1.
        if (onSwitchOff) onSwitchOff(it == shown_.end() ? -1 : int(it - shown_.begin()));
    } else if (key == OpenKey) {
        if (onOpen) onOpen(activationToken);
    }
}

}  // namespace zorelik
