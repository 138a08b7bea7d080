// SPDX-License-Identifier: GPL-3.0-or-later
// The wake for the next firing and the windows that went by unseen: the next rising edge, the
// plan that follows edits, firings and the clock, and what a sleep made the rules miss.
#include "platform/WakeAlarm.h"
#include "scheduler/WakePlan.h"
#include "support/FakeClock.h"

#include <QTest>
#include <QTimeZone>

using namespace zorelik;
using namespace zorelik::test;

namespace {

// Builds a rule that is on, with no signal and no repetition, such as
// "R,T,0900-0905,0:1111111,0,0,1:". The mask has one digit per weekday, Monday first, so "0100000"
// means Tuesdays only.
QString Weekly(const QString& window, const QString& mask = QStringLiteral("1111111"),
               const QString& name = QStringLiteral("R")) {
    return QStringLiteral("%1,T,%2,0:%3,0,0,1:").arg(name, window, mask);
}
// The same rule bound to dates instead of weekdays. The range is written day.month.year and both
// ends count, so a range from a date to itself holds for that one day.
QString Dated(const QString& window, const QString& range) {
    return QStringLiteral("R,T,%1,1:%2,0,0,1:").arg(window, range);
}
QDateTime At(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}
// Empties every slot past the given texts as well, so nothing from an earlier call stays in the
// store. The list must not be longer than MaxRules, since RuleCount is taken from its size.
void SetRules(RuleStore& store, const QStringList& texts) {
    store.RuleCount = int(texts.size());
    for (int i = 0; i < MaxRules; ++i) store.Rules[i] = i < texts.size() ? texts[i] : QString();
}

// Writes the requests down in order instead of setting a real alarm, so a test can tell a repeated
// request from a single one.
struct RecordingWake : WakeAlarm {
    QStringList calls;
    void arm(qint64 s) override { calls << QStringLiteral("arm ") + QString::number(s); }
    void clear() override { calls << QStringLiteral("clear"); }
};
// The log entry expected for a wake at t. The time is given in whole seconds since the epoch, so
// it names one instant whatever the time zone.
QString Arm(const QDateTime& t) {
    return QStringLiteral("arm ") + QString::number(t.toSecsSinceEpoch());
}

// 2024-01-01 is a Monday.
struct Planner {
    // The planner works on the three members before it, so they must be declared first: members
    // are built in this order and destroyed in reverse. Tests edit the store directly, and the
    // planner sees the change at its next tick.
    RuleStore store;
    FakeClock clock{At(2024, 1, 1, 8, 0)};
    RecordingWake wake;
    WakePlanner planner{store, clock, wake};
    void tickAt(const QDateTime& t) {
        clock.set(t);
        planner.Tick();
    }
};

}  // namespace

// The first groups check the plain functions NextRisingEdge, WindowsMissed and MissedWindowsText
// against fixed moments. The rest drive a WakePlanner through its ticks and compare what it asked
// of the alarm.
class WakePlanTest : public QObject {
    Q_OBJECT
  private slots:
    void nextEdge_data();
    void nextEdge();
    void missed_data();
    void missed();
    void missedText();
    void planFollowsEdits();
    void planMovesOnAfterTheEdge();
    void nothingToWakeForIsTold();
    void clockSetBackPlansAgain();
    void sleepArmsAndTellsOnce();
    void missedSinceLastRun_data();
    void missedSinceLastRun();
};

void WakePlanTest::nextEdge_data() {
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("edge");  // invalid: none
    const QDateTime monday8 = At(2024, 1, 1, 8, 0);
    QTest::newRow("daily, later today")
        << QStringList{Weekly("0900-0905")} << monday8 << At(2024, 1, 1, 9, 0);
    QTest::newRow("inside its window: tomorrow")
        << QStringList{Weekly("0900-0905")} << At(2024, 1, 1, 9, 2) << At(2024, 1, 2, 9, 0);
    // The edge looked for lies strictly after the given moment. At 09:00:00 the rule is firing
    // already, so the next wake belongs to the following day.
    QTest::newRow("at its very start: tomorrow")
        << QStringList{Weekly("0900-0905")} << At(2024, 1, 1, 9, 0) << At(2024, 1, 2, 9, 0);
    QTest::newRow("Mondays only, after Monday's") << QStringList{Weekly("0900-0905", "1000000")}
                                                  << At(2024, 1, 1, 10, 0) << At(2024, 1, 8, 9, 0);
    QTest::newRow("the earliest of two") << QStringList{Weekly("1000-1005"), Weekly("0930-0935")}
                                         << monday8 << At(2024, 1, 1, 9, 30);
    QTest::newRow("a rule that is off is passed over")
        << QStringList{QStringLiteral("R,F,0830-0835,0:1111111,0,0,1:"), Weekly("1000-1005")}
        << monday8 << At(2024, 1, 1, 10, 0);
    QTest::newRow("dates ahead") << QStringList{Dated("0900-0905", "10.01.2024-12.01.2024")}
                                 << monday8 << At(2024, 1, 10, 9, 0);
    // The search has to reach far: 31 December 2024 is 365 days after 1 January, as the year is a
    // leap year.
    QTest::newRow("dates a year ahead") << QStringList{Dated("0900-0905", "31.12.2024-31.12.2024")}
                                        << monday8 << At(2024, 12, 31, 9, 0);
    QTest::newRow("dates past") << QStringList{Dated("0900-0905", "01.12.2023-02.12.2023")}
                                << monday8 << QDateTime();
    QTest::newRow("no day at all")
        << QStringList{Weekly("0900-0905", "0000000")} << monday8 << QDateTime();
    // A window whose end comes before its start is not taken as running over midnight; it yields
    // no edge at all.
    QTest::newRow("end before start never holds")
        << QStringList{Weekly("1000-0900")} << monday8 << QDateTime();
    // A text that does not convert must not stop the search, or one bad rule would cost all the
    // others their wake.
    QTest::newRow("a bad text is passed over")
        << QStringList{Weekly("0x00-0905"), Weekly("1100-1105")} << monday8
        << At(2024, 1, 1, 11, 0);
    QTest::newRow("no rules") << QStringList{} << monday8 << QDateTime();
    const QTimeZone berlin("Europe/Berlin");
    // The zone exists only where the system has time zone data for it, so these rows are left out
    // elsewhere instead of failing.
    if (berlin.isValid()) {
        // 2024-03-31: 02:00 CET is followed by 03:00 CEST. A window in the skipped hour fires
        // as the clock changes.
        QTest::newRow("Berlin, in the hour skipped in spring")
            << QStringList{Weekly("0215-0245")}
            << QDateTime(QDate(2024, 3, 30), QTime(12, 0), berlin)
            << QDateTime(QDate(2024, 3, 31), QTime(3, 0), berlin);
        // The mask means Saturdays. At noon on Saturday 30 March that day's window is over, and
        // the skipped hour falls on Sunday, so the next edge is Saturday 6 April.
        QTest::newRow("Berlin, the skipped hour, on its weekday only")
            << QStringList{Weekly("0215-0245", "0000010")}
            << QDateTime(QDate(2024, 3, 30), QTime(12, 0), berlin)
            << QDateTime(QDate(2024, 4, 6), QTime(2, 15), berlin);
        QTest::newRow("Berlin, the night after")
            << QStringList{Weekly("0215-0245")}
            << QDateTime(QDate(2024, 3, 31), QTime(12, 0), berlin)
            << QDateTime(QDate(2024, 4, 1), QTime(2, 15), berlin);
        // On 27 October 02:15 comes twice, first at 00:15 UTC and again at 01:15 UTC. The expected
        // edge is written in UTC because the local time alone would not say which pass is meant;
        // QDateTime compares the instants.
        QTest::newRow("Berlin, the hour repeated in autumn: its first pass")
            << QStringList{Weekly("0215-0245")}
            << QDateTime(QDate(2024, 10, 26), QTime(12, 0), berlin)
            << QDateTime(QDate(2024, 10, 27), QTime(0, 15), Qt::UTC);
    }
}

void WakePlanTest::nextEdge() {
    QFETCH(QStringList, rules);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, edge);
    RuleStore store;
    SetRules(store, rules);
    const std::optional<QDateTime> next = NextRisingEdge(store, now);
    // No edge becomes an invalid QDateTime, which is what the rows without one hold.
    QCOMPARE(next.value_or(QDateTime()), edge);
}

void WakePlanTest::missed_data() {
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QDateTime>("seen");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("missed");  // "rule at times"
    const QStringList morning{Weekly("0830-0831"), Weekly("0900-0910"), Weekly("1000-1001")};
    // Only a window that both began and ended between the two moments counts. At 09:05 the one
    // from 09:00 to 09:10 still holds and can fire, and the one at 10:00 has not begun.
    QTest::newRow("one passed, one still holds, one ahead")
        << morning << At(2024, 1, 1, 8, 0) << At(2024, 1, 1, 9, 5)
        << QStringList{"0 2024-01-01T08:30:00 1"};
    QTest::newRow("all three passed")
        << morning << At(2024, 1, 1, 8, 0) << At(2024, 1, 1, 11, 0)
        << QStringList{"0 2024-01-01T08:30:00 1", "1 2024-01-01T09:00:00 1",
                       "2 2024-01-01T10:00:00 1"};
    // The window ended during the sleep but began at 08:00, before the moment last seen at 08:05,
    // so the program had its chance to fire it.
    QTest::newRow("opened before the sleep: seen")
        << QStringList{Weekly("0800-0810")} << At(2024, 1, 1, 8, 5) << At(2024, 1, 1, 9, 0)
        << QStringList{};
    // One entry per rule, however many windows went by: the mornings of 2, 3 and 4 January make a
    // count of 3, dated with the latest.
    QTest::newRow("three nights asleep")
        << QStringList{Weekly("0700-0710")} << At(2024, 1, 1, 22, 0) << At(2024, 1, 4, 12, 0)
        << QStringList{"0 2024-01-04T07:00:00 3"};
    QTest::newRow("only its weekdays")
        << QStringList{Weekly("0700-0710", "0100000")} << At(2024, 1, 1, 22, 0)
        << At(2024, 1, 4, 12, 0) << QStringList{"0 2024-01-02T07:00:00 1"};
    QTest::newRow("a rule that is off")
        << QStringList{QStringLiteral("R,F,0830-0831,0:1111111,0,0,1:")} << At(2024, 1, 1, 8, 0)
        << At(2024, 1, 1, 9, 0) << QStringList{};
    // A window holds up to and including the first second of its end minute, so at 08:31:00 it can
    // still fire; the next row shows it missed one second later.
    QTest::newRow("its window's last second is still seen")
        << QStringList{Weekly("0830-0831")} << At(2024, 1, 1, 8, 0) << At(2024, 1, 1, 8, 31)
        << QStringList{};
    QTest::newRow("a second after its end")
        << QStringList{Weekly("0830-0831")} << At(2024, 1, 1, 8, 0) << At(2024, 1, 1, 8, 31, 1)
        << QStringList{"0 2024-01-01T08:30:00 1"};
    QTest::newRow("a TV rule the same")
        << QStringList{QStringLiteral("TV,T,0830-0900,0:1111111,0,0,0:5")} << At(2024, 1, 1, 8, 0)
        << At(2024, 1, 1, 9, 30) << QStringList{"0 2024-01-01T08:30:00 1"};
    QTest::newRow("no time passed")
        << morning << At(2024, 1, 1, 9, 5) << At(2024, 1, 1, 9, 5) << QStringList{};
}

void WakePlanTest::missed() {
    QFETCH(QStringList, rules);
    QFETCH(QDateTime, seen);
    QFETCH(QDateTime, now);
    QFETCH(QStringList, missed);
    RuleStore store;
    SetRules(store, rules);
    QStringList got;
    for (const MissedWindow& m : WindowsMissed(store, seen, now)) {
        got << QStringLiteral("%1 %2 %3").arg(m.rule).arg(m.at.toString(Qt::ISODate)).arg(m.times);
    }
    QCOMPARE(got, missed);
}

void WakePlanTest::missedText() {
    RuleStore store;
    SetRules(store, {Weekly("0700-0710", "1111111", QStringLiteral("Подъём")),
                     Weekly("0800-0801", "1111111", QStringLiteral("Зарядка"))});
    // From 22:00 on 1 January to 09:00 on 3 January each rule passes twice, on the 2nd and the
    // 3rd. The text has one line per rule in the store's order, each with the later date and a
    // count of 2.
    const auto missed = WindowsMissed(store, At(2024, 1, 1, 22, 0), At(2024, 1, 3, 9, 0));
    QCOMPARE(MissedWindowsText(missed, MissedBecause::Asleep),
             QStringLiteral("Пока компьютер спал, прошло время правила «Подъём»: 03.01.2024 07:00 "
                            "(пропущено раз: 2)\n"
                            "Пока компьютер спал, прошло время правила «Зарядка»: 03.01.2024 "
                            "08:00 (пропущено раз: 2)"));
    // 48 characters is the length of the expected opening, so only the wording that depends on the
    // reason is compared.
    QCOMPARE(MissedWindowsText({missed[0]}, MissedBecause::NotRunning).left(48),
             QStringLiteral("Пока программа не работала, прошло время правила"));
    QVERIFY(MissedWindowsText({}, MissedBecause::Asleep).isEmpty());
}

// Switching the next rule off moves the wake to the one after; deleting every rule cancels
// it; an edit that leaves the next edge where it was asks for nothing.
void WakePlanTest::planFollowsEdits() {
    Planner p;
    SetRules(p.store, {Weekly("0900-0905"), Weekly("1000-1005")});
    p.tickAt(At(2024, 1, 1, 8, 0));
    // The wake is set one minute ahead of the edge: 08:59 for a rule at 09:00.
    QCOMPARE(p.wake.calls, QStringList{Arm(At(2024, 1, 1, 8, 59))});
    p.tickAt(At(2024, 1, 1, 8, 0, 1));
    QCOMPARE(p.wake.calls.size(), 1);

    p.store.Rules[0] = QStringLiteral("R,F,0900-0905,0:1111111,0,0,1:");
    p.tickAt(At(2024, 1, 1, 8, 0, 2));
    QCOMPARE(p.wake.calls.last(), Arm(At(2024, 1, 1, 9, 59)));

    p.store.Rules[0] = Weekly("1100-1105");  // off rule edited back on, later than rule 1
    p.tickAt(At(2024, 1, 1, 8, 0, 3));
    // Rule 0 is on again but starts at 11:00, so the next edge is still rule 1's at 10:00 and no
    // new request is made.
    QCOMPARE(p.wake.calls.size(), 2);

    // Deleting from the end keeps rule 0 at its index for the second deletion.
    p.store.DeleteRule(1);
    p.tickAt(At(2024, 1, 1, 8, 0, 4));
    QCOMPARE(p.wake.calls.last(), Arm(At(2024, 1, 1, 10, 59)));
    p.store.DeleteRule(0);
    p.tickAt(At(2024, 1, 1, 8, 0, 5));
    // Nothing left to wake for: the wake is cleared, once.
    QCOMPARE(p.wake.calls.last(), QStringLiteral("clear"));
    QVERIFY(!p.planner.wakeAt());
    p.tickAt(At(2024, 1, 1, 8, 0, 6));
    // Three arms and one clear; the last tick added nothing.
    QCOMPARE(p.wake.calls.size(), 4);
}

// Inside the lead the wake goes to the edge itself; once the edge has passed (the firing),
// to the next day's.
void WakePlanTest::planMovesOnAfterTheEdge() {
    Planner p;
    SetRules(p.store, {Weekly("0900-0905")});
    // A full minute ahead would be 08:59:00, which has passed by 08:59:30, so that wake would come
    // too late to be of use.
    p.tickAt(At(2024, 1, 1, 8, 59, 30));
    QCOMPARE(p.wake.calls, QStringList{Arm(At(2024, 1, 1, 9, 0))});
    p.tickAt(At(2024, 1, 1, 9, 0));
    QCOMPARE(p.wake.calls.last(), Arm(At(2024, 1, 2, 8, 59)));
    // edge() gives the firing itself, not the wake a minute before it.
    QCOMPARE(p.planner.edge().value_or(QDateTime()), At(2024, 1, 2, 9, 0));
}

void WakePlanTest::nothingToWakeForIsTold() {
    Planner p;
    p.tickAt(At(2024, 1, 1, 8, 0));
    // The first tick reports an empty plan too. The planner must therefore tell "nothing planned
    // yet" from "planned, and nothing to wake for", or it would either stay silent here or clear
    // again on each tick.
    QCOMPARE(p.wake.calls, QStringList{QStringLiteral("clear")});
    p.tickAt(At(2024, 1, 1, 8, 0, 1));
    QCOMPARE(p.wake.calls.size(), 1);
}

void WakePlanTest::clockSetBackPlansAgain() {
    Planner p;
    SetRules(p.store, {Weekly("0700-0705"), Weekly("1200-1205")});
    p.tickAt(At(2024, 1, 1, 8, 0));
    QCOMPARE(p.wake.calls.last(), Arm(At(2024, 1, 1, 11, 59)));
    // The planned edge at 12:00 is still ahead after the clock goes back, so checking only whether
    // it has passed would keep it. At 06:00 the rule at 07:00 comes first again.
    p.tickAt(At(2024, 1, 1, 6, 0));
    QCOMPARE(p.wake.calls.last(), Arm(At(2024, 1, 1, 6, 59)));
}

// Before a sleep the wake is asked for again; after it, a window that went by is told once,
// and one that still holds is not (its pass fires it).
void WakePlanTest::sleepArmsAndTellsOnce() {
    Planner p;
    SetRules(p.store, {Weekly("0830-0831"), Weekly("0900-0910")});
    p.tickAt(At(2024, 1, 1, 8, 0));
    p.clock.set(At(2024, 1, 1, 8, 0, 3));
    // Repeats the request even though the plan has not changed, which an ordinary tick would not
    // do, and fixes the moment from which missed windows are counted.
    p.planner.BeforeSleep();
    QCOMPARE(p.wake.calls, (QStringList{Arm(At(2024, 1, 1, 8, 29)), Arm(At(2024, 1, 1, 8, 29))}));
    // A tick that comes before the resume is told does not move the moment last seen.
    p.tickAt(At(2024, 1, 1, 9, 5));
    const auto missed = p.planner.Resumed();
    QCOMPARE(missed.size(), size_t(1));
    QCOMPARE(missed[0].rule, 0);
    QCOMPARE(missed[0].at, At(2024, 1, 1, 8, 30));
    // The first call uses the sleep up, so a second one must not report the same window again.
    QVERIFY(p.planner.Resumed().empty());
    p.tickAt(At(2024, 1, 1, 9, 5, 1));
    QCOMPARE(p.wake.calls.last(), Arm(At(2024, 1, 2, 8, 29)));
    // Once the resume has been handled, ticks move the moment last seen forward again.
    QCOMPARE(p.planner.lastSeen(), At(2024, 1, 1, 9, 5, 1));
}

void WakePlanTest::missedSinceLastRun_data() {
    QTest::addColumn<QDateTime>("ended");
    QTest::addColumn<int>("count");
    QTest::newRow("an hour before") << At(2024, 1, 2, 8, 0) << 1;
    QTest::newRow("23 hours before") << At(2024, 1, 1, 10, 0) << 1;
    // The window at 08:30 passed in this gap as well, but a gap of a full 24 hours reports
    // nothing, while 23 hours still does.
    QTest::newRow("a day before") << At(2024, 1, 1, 9, 0) << 0;
    QTest::newRow("none") << QDateTime() << 0;
    QTest::newRow("in the future (clock set back)") << At(2024, 1, 2, 10, 0) << 0;
}

void WakePlanTest::missedSinceLastRun() {
    QFETCH(QDateTime, ended);
    QFETCH(int, count);
    Planner p;
    SetRules(p.store, {Weekly("0830-0831")});
    // No tick comes before the call: at program start the end of the gap is read from the clock,
    // here 09:00 on 2 January.
    p.clock.set(At(2024, 1, 2, 9, 0));
    QCOMPARE(int(p.planner.MissedSince(ended).size()), count);
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(WakePlanTest)
#include "tst_WakePlan.moc"
