// SPDX-License-Identifier: GPL-3.0-or-later
// The tick and the evaluation of rules: windows, masks, date ranges, conversions and edges.
#include "support/PortRig.h"

#include <QTest>
#include <QTimeZone>

using namespace zorelik;
using namespace zorelik::test;

namespace {

// Gives a rule whose period number is 0, followed by a day mask that starts on Monday.
// Weekly("0800-0900") yields "R,T,0800-0900,0:1111111,0,0,1:". Both placeholders are filled by a
// single arg() call, so text put in for the first is not scanned again for the second.
QString Weekly(const QString& window, const QString& mask = QStringLiteral("1111111")) {
    return QStringLiteral("R,T,%1,0:%2,0,0,1:").arg(window, mask);
}
// The same rule with period number 1, where a date range "dd.MM.yyyy-dd.MM.yyyy" takes the place
// of the mask.
QString Dated(const QString& window, const QString& range) {
    return QStringLiteral("R,T,%1,1:%2,0,0,1:").arg(window, range);
}
// No zone is passed, so the moment is in local time. The daylight-saving tests build their moments
// with an explicit zone instead.
QDateTime At(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

}  // namespace

// Each test function builds its own SchedulerRig, and so does each data row, so flags, reported
// errors and recorded calls never carry over from one case to the next.
class EvaluationTest : public QObject {
    Q_OBJECT
  private slots:
    void condition_data();
    void condition();
    void badField_data();
    void badField();
    void badFieldReportedOnceOthersGoOn();
    void dstDays_data();
    void dstDays();
    void skippedWindowFiresAfterTheChange();
    void edgesFireAndStop();
    void disabledRuleKeepsItsFlag();
    void caption_data();
    void caption();
    void beforeReadyOnlyKeepAliveAndCaption();
    void animationFollowsFiring();
    void nestedTickReturnsAtOnce();
    void ruleDeletedDuringFiringKeepsFlags();
    void countTakenAtPassStart();
};

void EvaluationTest::condition_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<bool>("holds");

    const QString morning = Weekly("0800-0900");
    QTest::newRow("just before the window") << morning << At(2024, 1, 1, 7, 59, 59, 999) << false;
    QTest::newRow("window start") << morning << At(2024, 1, 1, 8, 0) << true;
    // The end minute counts only for its first second, and milliseconds are ignored: 09:00:00.999
    // still holds, 09:00:01 no longer does.
    QTest::newRow("end minute, first second") << morning << At(2024, 1, 1, 9, 0, 0, 999) << true;
    QTest::newRow("end minute, second 1") << morning << At(2024, 1, 1, 9, 0, 1) << false;

    const QString allDay = Weekly("0000-2359");
    QTest::newRow("all day, midnight") << allDay << At(2024, 1, 1, 0, 0) << true;
    QTest::newRow("all day, 23:59:00") << allDay << At(2024, 1, 1, 23, 59, 0, 500) << true;
    // It follows from the end rule that an all-day window leaves out the last 59 seconds of the
    // day, 23:59:01 to 23:59:59.
    QTest::newRow("all day, 23:59:01") << allDay << At(2024, 1, 1, 23, 59, 1) << false;

    // A window does not wrap past midnight. With start 22:00 and end 06:00 no time is both after
    // the start and before the end, so neither 23:00 nor 03:00 holds.
    QTest::newRow("start after end, late") << Weekly("2200-0600") << At(2024, 1, 1, 23, 0) << false;
    QTest::newRow("start after end, early") << Weekly("2200-0600") << At(2024, 1, 1, 3, 0) << false;
    // Equal start and end leave a window just one second long, 12:00:00.000 to 12:00:00.999.
    QTest::newRow("one-minute window, :00.7")
        << Weekly("1200-1200") << At(2024, 1, 1, 12, 0, 0, 700) << true;
    QTest::newRow("one-minute window, :01")
        << Weekly("1200-1200") << At(2024, 1, 1, 12, 0, 1) << false;
    // A blank is tolerated where a digit is expected: " 830" reads as 8:30, and "08 0" below as
    // 8:00.
    QTest::newRow("blank first hour digit") << Weekly(" 830-0900") << At(2024, 1, 1, 8, 30) << true;
    QTest::newRow("blank third digit") << Weekly("08 0-0900") << At(2024, 1, 1, 8, 0) << true;

    // 2024-01-01 is a Monday.
    const QString workdays = Weekly("0000-2359", "1111100");
    // 2024-01-05 is a Friday, the fifth mask character and the last one set in "1111100".
    QTest::newRow("workdays on Friday") << workdays << At(2024, 1, 5, 10, 0) << true;
    QTest::newRow("workdays on Saturday") << workdays << At(2024, 1, 6, 10, 0) << false;
    QTest::newRow("workdays on Sunday") << workdays << At(2024, 1, 7, 10, 0) << false;
    const QString sunday = Weekly("0000-2359", "0000001");
    QTest::newRow("Sunday only, on Sunday") << sunday << At(2024, 1, 7, 10, 0) << true;
    QTest::newRow("Sunday only, on Monday") << sunday << At(2024, 1, 1, 10, 0) << false;
    // The mask is not limited to 0 and 1: a '2' switches its day on as well.
    QTest::newRow("mask character 2 is on")
        << Weekly("0000-2359", "2222222") << At(2024, 1, 3, 10, 0) << true;
    // Days beyond the end of the mask are off, without an error: "11" covers Monday and Tuesday,
    // and Wednesday has no character.
    QTest::newRow("short mask covers Tuesday")
        << Weekly("0000-2359", "11") << At(2024, 1, 2, 10, 0) << true;
    QTest::newRow("short mask leaves Wednesday off")
        << Weekly("0000-2359", "11") << At(2024, 1, 3, 10, 0) << false;
    QTest::newRow("mask fails outside the window too")
        << Weekly("0800-0900", "0000000") << At(2024, 1, 1, 8, 30) << false;

    // Both bounds of a date range are inclusive, so equal dates give one full day rather than an
    // empty range.
    const QString oneDay = Dated("0000-2359", "01.01.2000-01.01.2000");
    QTest::newRow("one-day range, morning") << oneDay << At(2000, 1, 1, 0, 0) << true;
    QTest::newRow("one-day range, evening") << oneDay << At(2000, 1, 1, 23, 59) << true;
    QTest::newRow("one-day range, day before") << oneDay << At(1999, 12, 31, 12, 0) << false;
    QTest::newRow("one-day range, day after") << oneDay << At(2000, 1, 2, 12, 0) << false;
    // The range does not replace the window: 1 June lies within the dates, but 10:00 is past
    // 09:00.
    QTest::newRow("range, outside its window")
        << Dated("0800-0900", "01.01.2000-31.12.2000") << At(2000, 6, 1, 10, 0) << false;
    QTest::newRow("empty start: no lower bound")
        << Dated("0000-2359", "-31.12.2099") << At(2024, 1, 1, 12, 0) << true;
    // The two empty bounds differ: an empty start leaves the range open, while an empty end means
    // the rule never holds, even though its start date has long passed.
    QTest::newRow("empty end: never")
        << Dated("0000-2359", "01.01.2000-") << At(2024, 1, 1, 12, 0) << false;

    // With period 2 the mask is not consulted: all its days are off, yet the rule holds within its
    // window.
    QTest::newRow("period 2: the window alone")
        << QStringLiteral("R,T,0800-0900,2:0000000,0,0,1:") << At(2024, 1, 1, 8, 30) << true;
    // Only a capital 'T' enables a rule. Window and mask would both hold here, so the flag alone
    // decides.
    QTest::newRow("enabled 't' is disabled")
        << QStringLiteral("R,t,0000-2359,0:1111111,0,0,1:") << At(2024, 1, 1, 8, 30) << false;
    QTest::newRow("enabled 'F'") << QStringLiteral("R,F,0000-2359,0:1111111,0,0,1:")
                                 << At(2024, 1, 1, 8, 30) << false;
    // This rule has no window to convert, and condition() also demands that no error is reported.
    // The enabled check must therefore come before any conversion.
    QTest::newRow("no enabled field") << QStringLiteral("R") << At(2024, 1, 1, 8, 30) << false;
}

void EvaluationTest::condition() {
    QFETCH(QString, rule);
    QFETCH(QDateTime, at);
    QFETCH(bool, holds);
    SchedulerRig rig;
    rig.setRules({rule});
    rig.tickAt(at);
    // Checked first, so that a rule which failed to convert cannot pass for one whose condition is
    // merely false.
    QCOMPARE(rig.errors, QStringList());
    QCOMPARE(rig.store.RuleActive[0], holds);
    // The first tick after the load fires a rule whose window is current.
    QCOMPARE(rig.list.shown, holds ? QList<int>{0} : QList<int>{});
}

// These rows also pin down the order of conversion: a field is converted only when the ones before
// it have not settled the answer, so a bad text can stay unnoticed until its moment comes.
void EvaluationTest::badField_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDateTime>("quiet");  // a moment at which the bad field is not converted
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("message");

    // A null QDateTime is not valid, which makes badField() leave out the quiet tick for that row.
    const QDateTime none;
    // Both ends are bad, but only the start is reported: it is converted first and its failure
    // ends the evaluation.
    QTest::newRow("bad start") << Weekly("2500-2600") << none << At(2024, 1, 1, 8, 0)
                               << "'25:00' is not a valid time";
    // At 07:59 the start has not been reached, so the end is not looked at. At 08:00 it is, and
    // "2561" fails as '25:61'.
    QTest::newRow("bad end, only from the start on")
        << Weekly("0800-2561") << At(2024, 1, 1, 7, 59) << At(2024, 1, 1, 8, 0)
        << "'25:61' is not a valid time";
    // The colon goes in after the second character, whatever the length: "830" becomes "83:0", not
    // "8:30".
    QTest::newRow("three-character start")
        << Weekly("830-0900") << none << At(2024, 1, 1, 8, 0) << "'83:0' is not a valid time";
    QTest::newRow("empty start") << Weekly("-0900") << none << At(2024, 1, 1, 8, 0)
                                 << "':' is not a valid time";
    QTest::newRow("empty period") << QStringLiteral("R,T,0000-2359,:1111111,0,0,1:") << none
                                  << At(2024, 1, 1, 8, 0) << "'' is not a valid integer value";
    // 10:00 is outside the window and the date error is still reported, so the dates are examined
    // before the window can rule the moment out.
    QTest::newRow("bad range start") << Dated("0800-0900", "32.01.2000-01.02.2000") << none
                                     << At(2024, 1, 1, 10, 0) << "''32.01.2000'' - неверная дата";
    // On 31 May the start date lies ahead and the end stays unread, although 08:00 is within the
    // window. From 1 June on it is converted, and 30 February fails.
    QTest::newRow("bad range end, only from its start on")
        << Dated("0800-0900", "01.06.2024-30.02.2024") << At(2024, 5, 31, 8, 0)
        << At(2024, 6, 1, 10, 0) << "''30.02.2024'' - неверная дата";
}

void EvaluationTest::badField() {
    QFETCH(QString, rule);
    QFETCH(QDateTime, quiet);
    QFETCH(QDateTime, at);
    QFETCH(QString, message);
    SchedulerRig rig;
    rig.setRules({rule});
    // The quiet tick uses the same rig as the failing one, so an error reported too early would
    // show up here.
    if (quiet.isValid()) {
        rig.tickAt(quiet);
        QCOMPARE(rig.errors, QStringList());
    }
    rig.tickAt(at);
    QCOMPARE(rig.errors, QStringList{message});
    // The busy flag has to be released when a tick ends in an error as well, or the ticks after it
    // would be taken for nested ones.
    QVERIFY(!rig.scheduler.TickBusy);
    QVERIFY(!rig.store.RuleActive[0]);
    QVERIFY(!rig.shell.animated);
}

void EvaluationTest::badFieldReportedOnceOthersGoOn() {
    SchedulerRig rig;
    // The bad rule comes first on purpose: its error then cuts the pass short before rule 1 is
    // reached.
    rig.setRules({Weekly("2500-2600"), Weekly("0800-0900")});
    rig.tickAt(QTime(8, 0));
    // The error ends the tick: the later rule waits for the next one, the caption stays.
    QCOMPARE(rig.errors.size(), 1);
    QVERIFY(!rig.store.RuleActive[1]);
    // The caption is set after the pass over the rules, so a tick ended by an error never gets to
    // it.
    QCOMPARE(rig.list.captionSets, 0);

    // The same bad text no longer ends the tick: rule 1 fires on the first of these two, and each
    // of them sets the caption, which makes the count 2.
    rig.tickAt(QTime(8, 0, 1));
    rig.tickAt(QTime(8, 0, 2));
    QCOMPARE(rig.errors.size(), 1);
    QVERIFY(rig.store.RuleActive[1]);
    QCOMPARE(rig.list.shown, QList<int>{1});
    QCOMPARE(rig.list.captionSets, 2);

    // Another bad text is news; mending it lets the rule run.
    rig.store.Rules[0] = Weekly("2400-0900");
    rig.tickAt(QTime(8, 0, 3));
    QCOMPARE(rig.errors,
             (QStringList{"'25:00' is not a valid time", "'24:00' is not a valid time"}));
    rig.store.Rules[0] = Weekly("0800-0900");
    rig.tickAt(QTime(8, 0, 4));
    QCOMPARE(rig.errors.size(), 2);
    QVERIFY(rig.store.RuleActive[0]);
}

void EvaluationTest::dstDays_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("firings");

    // Europe/Berlin: 2024-03-31 02:00 jumps to 03:00; 2024-10-27 03:00 falls back to 02:00.
    // A window the spring change skips fires once, at the first second after it.
    QTest::newRow("spring, inside the gap") << QDate(2024, 3, 31) << "0200-0259" << 1;
    QTest::newRow("spring, one minute in the gap") << QDate(2024, 3, 31) << "0230-0230" << 1;
    // Fires at 01:30 and loses its end to the gap. It must not be taken for a skipped window and
    // fired again at 03:00.
    QTest::newRow("spring, ends in the gap") << QDate(2024, 3, 31) << "0130-0230" << 1;
    QTest::newRow("spring, just after the gap") << QDate(2024, 3, 31) << "0300-0300" << 1;
    QTest::newRow("spring, ordinary hour") << QDate(2024, 3, 31) << "0100-0130" << 1;
    // The wall clock reads 02:30:00 twice that night: its second pass is no new rising edge.
    QTest::newRow("autumn, repeated hour") << QDate(2024, 10, 27) << "0230-0230" << 1;
    QTest::newRow("autumn, the whole repeated hour") << QDate(2024, 10, 27) << "0200-0259" << 1;
    // The window holds from 02:45, is left when the clock falls back to 02:00, and is entered
    // again at 02:45. Plain edge detection would count two firings.
    QTest::newRow("autumn, cut in two by the change") << QDate(2024, 10, 27) << "0245-0330" << 1;
    QTest::newRow("autumn, ends in the repeated hour") << QDate(2024, 10, 27) << "0100-0215" << 1;
    QTest::newRow("autumn, ordinary hour") << QDate(2024, 10, 27) << "0400-0400" << 1;
}

void EvaluationTest::dstDays() {
    QFETCH(QDate, day);
    QFETCH(QString, window);
    QFETCH(int, firings);
    const QTimeZone berlin("Europe/Berlin");
    if (!berlin.isValid()) QSKIP("no time-zone data");
    SchedulerRig rig;
    rig.setRules({Weekly(window)});
    // Five hours of real time from 00:30 reach 06:30 on the spring day but only 04:30 on the
    // autumn day, still enough for the 04:00 row.
    const QDateTime start(day, QTime(0, 30), berlin);
    // addSecs() counts elapsed seconds, so the wall clock jumps or repeats by itself. Ticking
    // every second matters because a window such as 0230-0230 lasts one second.
    for (int s = 0; s < 5 * 3600; ++s) rig.tickAt(start.addSecs(s));
    QCOMPARE(rig.errors, QStringList());
    QCOMPARE(int(rig.list.shown.size()), firings);
}

void EvaluationTest::skippedWindowFiresAfterTheChange() {
    const QTimeZone berlin("Europe/Berlin");
    if (!berlin.isValid()) QSKIP("no time-zone data");
    SchedulerRig rig;
    rig.setRules({Weekly("0215-0245")});
    const QDateTime beforeChange(QDate(2024, 3, 31), QTime(1, 59, 59), berlin);
    rig.tickAt(beforeChange);
    QVERIFY(rig.list.shown.isEmpty());
    const QDateTime first = beforeChange.addSecs(1);
    // Makes sure the zone data really has the jump, since the rest of the test rests on it.
    QCOMPARE(first.time(), QTime(3, 0));
    rig.tickAt(first);
    QCOMPARE(rig.list.shown, QList<int>{0});
    QVERIFY(rig.store.RuleActive[0]);
    // Its window is over: the falling edge comes with the next second.
    rig.tickAt(first.addSecs(1));
    QVERIFY(!rig.store.RuleActive[0]);
    // Runs on to 03:59:59 to show that the skipped window is made up for once only.
    for (int s = 2; s < 3600; ++s) rig.tickAt(first.addSecs(s));
    QCOMPARE(rig.list.shown.size(), 1);
    QCOMPARE(rig.errors, QStringList());
}

void EvaluationTest::edgesFireAndStop() {
    SchedulerRig rig;
    rig.options.tvTitle = QStringLiteral("TV");
    const WindowId tv = rig.windows.add(QStringLiteral("TV"));
    rig.setRules({QStringLiteral("R,T,0800-0900,0:1111111,0,0,0:5")});
    // A tick before the window comes first, so the firing at 08:00 is a real rising edge and not
    // the special case of the first tick after a load.
    rig.tickAt(QTime(7, 59, 59));
    rig.tickAt(QTime(8, 0));
    rig.tickAt(QTime(8, 30));
    QCOMPARE(rig.list.shown, QList<int>{0});
    QVERIFY(rig.windows.closed.isEmpty());
    // 09:00:01 is the first second past the end. The falling edge closes the window titled TV, and
    // the tick after it must not close anything again.
    rig.tickAt(QTime(9, 0, 1));
    QCOMPARE(rig.windows.closed, QList<WindowId>{tv});
    QVERIFY(!rig.store.RuleActive[0]);
    rig.tickAt(QTime(9, 0, 2));
    QCOMPARE(rig.windows.closed.size(), 1);
}

void EvaluationTest::disabledRuleKeepsItsFlag() {
    SchedulerRig rig;
    rig.options.tvTitle = QStringLiteral("TV");
    rig.windows.add(QStringLiteral("TV"));
    rig.setRules({QStringLiteral("R,T,0800-0900,0:1111111,0,0,0:5")});
    // The caption describes the selected row, so the rule has to be selected for its flag to be
    // seen there.
    rig.list.row = 0;
    rig.tickAt(QTime(8, 0));
    SetRuleEnabled(rig.store.Rules[0], false);
    // Past the end of the window, but a disabled rule gets no falling edge: the flag stays up and
    // nothing is closed.
    rig.tickAt(QTime(9, 30));
    QVERIFY(rig.store.RuleActive[0]);
    QVERIFY(rig.windows.closed.isEmpty());
    QVERIFY(rig.list.caption.endsWith(QStringLiteral("активно)")));

    // Enabled again while the window still held: no new firing; after it: the stop.
    SetRuleEnabled(rig.store.Rules[0], true);
    // The clock is set back into the window. The flag is still up from 08:00, so this is no rising
    // edge.
    rig.tickAt(QTime(8, 45));
    QCOMPARE(rig.list.shown.size(), 1);
    rig.tickAt(QTime(9, 30));
    QCOMPARE(rig.windows.closed.size(), 1);
}

void EvaluationTest::caption_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("caption");
    // The rule is active here, which shows that a missing selection outweighs the flag.
    QTest::newRow("no row") << -1 << true << " Текущее правило (состояние: неопределено)";
    QTest::newRow("active") << 0 << true << " Текущее правило (состояние: активно)";
    QTest::newRow("passive") << 0 << false << " Текущее правило (состояние: пассивно)";
}

void EvaluationTest::caption() {
    QFETCH(int, row);
    QFETCH(bool, active);
    QFETCH(QString, caption);
    SchedulerRig rig;
    // The editor drops the selection when the firing selects the rule, for this test's sake.
    rig.list.onShow = [&](int) { rig.list.row = row; };
    rig.setRules({Weekly(active ? "0800-0900" : "1000-1100")});
    // Needed for the passive case, where nothing fires and onShow never runs to set the row.
    rig.list.row = row;
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.list.caption, caption);
}

void EvaluationTest::beforeReadyOnlyKeepAliveAndCaption() {
    SchedulerRig rig;
    rig.scheduler.SchedulerReady = false;
    rig.options.screenSaverOff = true;
    rig.setRules({Weekly("0800-0900")});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.keepAlive.calls, QList<bool>{true});
    QCOMPARE(rig.list.caption, QStringLiteral(" Текущее правило (состояние: неопределено)"));
    QVERIFY(rig.list.shown.isEmpty());
    QVERIFY(rig.shell.log.isEmpty());  // the animation is not touched either

    rig.scheduler.SchedulerReady = true;
    rig.options.screenSaverOff = false;
    // The tick before readiness left the rule's flag down, so the window already under way still
    // gives a rising edge here.
    rig.tickAt(QTime(8, 0, 1));
    QCOMPARE(rig.keepAlive.calls, (QList<bool>{true, false}));
    QCOMPARE(rig.list.shown, QList<int>{0});
}

void EvaluationTest::animationFollowsFiring() {
    SchedulerRig rig;
    rig.setRules({Weekly("0800-0900")});
    rig.tickAt(QTime(8, 0));
    QVERIFY(rig.shell.animated);
    // The window still holds, but nothing fires in this tick: the animation marks a firing, not an
    // active rule.
    rig.tickAt(QTime(8, 0, 1));
    QVERIFY(!rig.shell.animated);
    // The first tick ended animated, yet its first entry is "still": a tick stops the animation
    // before it goes through the rules.
    QCOMPARE(rig.shell.log.first(), QStringLiteral("still"));
}

void EvaluationTest::nestedTickReturnsAtOnce() {
    SchedulerRig rig;
    rig.options.screenSaverOff = true;
    rig.setRules({QStringLiteral("R,T,0800-0900,0:1111111,1:ring.wav,0,1:"), Weekly("0800-0900")});
    // Stays -1 if the sound is never played, so the comparison with 0 below cannot pass by
    // accident.
    int nestedCaptions = -1;
    // Stands in for a timer that goes off while a sound is playing: the tick is entered again from
    // inside its own firing.
    rig.signal.duringPlay = [&](const QString&) {
        const int before = rig.list.captionSets;
        rig.clock.advanceMs(1000);
        rig.timer1.fire();
        nestedCaptions = rig.list.captionSets - before;
    };
    rig.tickAt(QTime(8, 0));
    QCOMPARE(nestedCaptions, 0);
    // One call, from the outer tick: the nested one returns before it even reaches the keep-alive.
    QCOMPARE(rig.keepAlive.calls.size(), 1);
    QCOMPARE(rig.list.shown, (QList<int>{0, 1}));  // the outer pass went on to rule 1
    QVERIFY(!rig.scheduler.TickBusy);
}

void EvaluationTest::ruleDeletedDuringFiringKeepsFlags() {
    SchedulerRig rig;
    rig.setRules({Weekly("1000-1100"), QStringLiteral("A,T,0800-0900,0:1111111,1:a.wav,0,1:")});
    // Rule 0 goes while rule 1 is firing, so the fired rule moves from index 1 to 0. Raising the
    // flag at the old index would miss it.
    rig.signal.duringPlay = [&](const QString&) { rig.deleteRule(0); };
    rig.tickAt(QTime(8, 0));
    // The flag went with the fired rule to its new place.
    QCOMPARE(rig.store.RuleCount, 1);
    QVERIFY(rig.store.RuleActive[0]);
    rig.signal.duringPlay = nullptr;
    // The window still holds. Had the flag been lost in the move, this tick would see a rising
    // edge and play the sound again.
    rig.tickAt(QTime(8, 0, 1));
    QCOMPARE(rig.signal.played.size(), 1);

    // The fired rule itself deleted: its flag is not given to the rule after it.
    SchedulerRig rig2;
    rig2.setRules({QStringLiteral("A,T,0800-0900,0:1111111,1:a.wav,0,1:"), Weekly("1000-1100")});
    rig2.signal.duringPlay = [&](const QString&) { rig2.deleteRule(0); };
    rig2.tickAt(QTime(8, 0));
    // The 10:00 rule now sits at index 0, where the fired rule was. A flag raised there would keep
    // it from firing at 10:00.
    QVERIFY(!rig2.store.RuleActive[0]);
}

void EvaluationTest::countTakenAtPassStart() {
    SchedulerRig rig;
    rig.setRules({QStringLiteral("A,T,0800-0900,0:1111111,1:a.wav,0,1:")});
    // The rule is appended and enabled in the middle of the pass, while rule 0 is firing.
    rig.signal.duringPlay = [&](const QString&) {
        const int k = rig.store.AppendRule();
        SetRuleEnabled(rig.store.Rules[k], true);
    };
    rig.tickAt(QTime(8, 0));
    // The pass goes no further than the count it started with, so the new rule is left for the
    // next tick, even though it is already enabled.
    QCOMPARE(rig.list.shown, QList<int>{0});
    rig.signal.duringPlay = nullptr;
    // Now the new rule fires, and rule 0 does not fire again because its flag is up.
    rig.tickAt(QTime(8, 0, 1));
    QCOMPARE(rig.list.shown, (QList<int>{0, 1}));
}

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(EvaluationTest)
#include "tst_Evaluation.moc"
