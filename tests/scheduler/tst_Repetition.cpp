// SPDX-License-Identifier: GPL-3.0-or-later
// The repetition of a fired rule's signal: arming, the extra plays, the end, nesting.
#include "support/PortRig.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zorelik;
using namespace zorelik::test;

namespace {

// Builds a rule whose signal, repetition and action are all switched on, with names derived from
// the rule's own: Repeating("r", "3", "10") gives
// "r,T,0800-0900,0:1111111,1:r.wav,1:3;10,1:r-action". The four-argument arg() fills every place
// marker in one pass, so %1 can stand three times. The count and the minutes stay text so that
// tests can pass values that are odd or do not convert.
QString Repeating(const QString& name, const QString& times, const QString& minutes,
                  const QString& window = QStringLiteral("0800-0900")) {
    return QStringLiteral("%1,T,%2,0:1111111,1:%1.wav,1:%3;%4,1:%1-action")
        .arg(name, window, times, minutes);
}

}  // namespace

// Each test fires a rule with tickAt() at its window's start, then ends a repetition period by
// calling timer2.fire() itself. A count of 3 means three firings in all, the first included, so
// RepetitionsLeft starts at 2.
class RepetitionTest : public QObject {
    Q_OBJECT
  private slots:
    void workedTimeline();
    void arming_data();
    void arming();
    void secondRuleReplacesFirst();
    void newRisingEdgeOfRepeatingRule();
    void windowEndsWhileRepeating();
    void offButton();
    void offButtonDuringRepeatedFiring();
    void signalOffRepeatsSilently();
    void errorInRepeatedFiringKeepsTimer();
    void deletion_data();
    void deletion();
    void disabledRuleStillRepeats();
    void nestedFiringDuringSignal();
    void repetitionNestedInRepetition();
};

// Later firings ring longer: a repetition plays the signal once plus the count less
// RepetitionsLeft, as it stands before that firing is counted off. With a count of 3 the firings
// play 1, 1 + (3 - 2) = 2 and 1 + (3 - 1) = 3 times, six in all, while the action runs once per
// firing.
void RepetitionTest::workedTimeline() {
    SchedulerRig rig;
    rig.setRules({Repeating("r", "3", "10")});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.signal.played.size(), 1);
    QCOMPARE(rig.launcher.launches.size(), 1);
    QCOMPARE(rig.scheduler.RepeatingRule, 0);
    QCOMPARE(rig.scheduler.RepetitionsLeft, 2);
    QCOMPARE(rig.timer2.interval(), 10 * 60000);
    QVERIFY(rig.timer2.enabled());

    rig.clock.advanceMs(10 * 60000);
    rig.timer2.fire();
    QCOMPARE(rig.signal.played.size(), 1 + 2);
    QCOMPARE(rig.launcher.launches.size(), 2);
    QCOMPARE(rig.scheduler.RepetitionsLeft, 1);
    QVERIFY(rig.timer2.enabled());

    rig.clock.advanceMs(10 * 60000);
    rig.timer2.fire();
    QCOMPARE(rig.signal.played, QStringList(6, "r.wav"));
    QCOMPARE(rig.launcher.launches.size(), 3);
    // The last repetition has to stop the timer and set RepeatingRule back to -1 in the same step;
    // otherwise another period would begin with nothing left to play.
    QCOMPARE(rig.scheduler.RepetitionsLeft, 0);
    QVERIFY(!rig.timer2.enabled());
    QCOMPARE(rig.scheduler.RepeatingRule, -1);
    QCOMPARE(rig.errors, QStringList());
}

void RepetitionTest::arming_data() {
    QTest::addColumn<QString>("times");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<int>("interval");
    // The interval column is compared only in rows that arm the timer, so the 0 here is never
    // checked.
    QTest::newRow("once: nothing armed") << "1"
                                         << "10" << false << 0;
    QTest::newRow("zero times") << "0"
                                << "10" << false << 0;
    QTest::newRow("two times, one minute") << "2"
                                           << "1" << true << 60000;
    QTest::newRow("zero minutes taken as one") << "2"
                                               << "0" << true << 60000;
    QTest::newRow("negative minutes taken as one") << "2"
                                                   << "-7" << true << 60000;
    // The limit keeps the product in milliseconds within an int: 1000 * 60000 is 60000000, whereas
    // 99999999 * 60000 would overflow.
    QTest::newRow("huge minutes taken as 1000") << "2"
                                                << "99999999" << true << 1000 * 60000;
    // A leading $ marks a hexadecimal number, so "$3" is taken as a count and arms the timer
    // instead of raising a conversion error.
    QTest::newRow("hexadecimal count") << "$3"
                                       << "5" << true << 5 * 60000;
}

void RepetitionTest::arming() {
    QFETCH(QString, times);
    QFETCH(QString, minutes);
    QFETCH(bool, armed);
    QFETCH(int, interval);
    SchedulerRig rig;
    rig.setRules({Repeating("r", times, minutes)});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.errors, QStringList());
    QCOMPARE(rig.timer2.enabled(), armed);
    QCOMPARE(rig.scheduler.RepeatingRule, armed ? 0 : -1);
    if (armed) QCOMPARE(rig.timer2.interval(), interval);
}

// Only one rule repeats at a time, and the latest to fire takes the place over. Rule a still had
// two repetitions to go at 08:05; they are dropped, and b starts with 4 - 1 = 3.
void RepetitionTest::secondRuleReplacesFirst() {
    SchedulerRig rig;
    rig.setRules({Repeating("a", "3", "10"), Repeating("b", "4", "10", "0805-0900")});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.timer2.starts, 1);
    rig.tickAt(QTime(8, 5));
    QCOMPARE(rig.scheduler.RepeatingRule, 1);
    QCOMPARE(rig.scheduler.RepetitionsLeft, 3);
    // Same interval: the running period goes on rather than starting again.
    QCOMPARE(rig.timer2.starts, 1);
    rig.timer2.fire();
    QCOMPARE(rig.launcher.launches.last().file, QStringLiteral("b-action"));
    // The first two entries are the first firings of a and b, so mid(2) leaves only what the
    // repetition played.
    QCOMPARE(rig.signal.played.mid(2), QStringList(2, "b.wav"));  // 1 + (4 - 3)
}

// A rule that fires again while it is already repeating keeps its count and its running period.
// Its new firing also rings as long as a repetition would at that point: 1 + (5 - 3) = 3 plays.
void RepetitionTest::newRisingEdgeOfRepeatingRule() {
    SchedulerRig rig;
    rig.setRules({Repeating("r", "5", "10", "0800-0800")});
    rig.tickAt(QTime(8, 0));
    rig.timer2.fire();  // RepetitionsLeft 4 -> 3
    QCOMPARE(rig.scheduler.RepetitionsLeft, 3);
    rig.signal.played.clear();
    // This tick lies past the 0800-0800 window and lets the rule go inactive. Without it the next
    // day's tick would find the rule still active and see no rising edge.
    rig.tickAt(QTime(8, 1));
    rig.tickAt(QDateTime(QDate(2024, 1, 2), QTime(8, 0)));  // the next day's edge
    QCOMPARE(rig.signal.played.size(), 1 + (5 - 3));
    QCOMPARE(rig.scheduler.RepetitionsLeft, 3);
    QCOMPARE(rig.timer2.starts, 1);
}

// The end of the window closes the TV window but leaves the repetition alone, so the period that
// ends afterwards launches the action a second time.
void RepetitionTest::windowEndsWhileRepeating() {
    QTemporaryDir dir;
    SchedulerRig rig;
    rig.options.tvTitle = "TV";
    const WindowId tv = rig.windows.add("TV");
    rig.options.tvPath = dir.filePath("tv");
    rig.setRules({QStringLiteral("r,T,0800-0800,0:1111111,0,1:3;10,0:4")});
    rig.tickAt(QTime(8, 0));
    rig.tickAt(QTime(8, 1));
    QCOMPARE(rig.windows.closed, QList<WindowId>{tv});
    rig.timer2.fire();
    QCOMPARE(rig.launcher.launches.size(), 2);
    QCOMPARE(rig.errors, QStringList());
}

void RepetitionTest::offButton() {
    SchedulerRig rig;
    rig.scheduler.SwitchOffRinging();  // nothing running: nothing changes
    QCOMPARE(rig.scheduler.RepeatingRule, -1);
    QVERIFY(!rig.timer2.enabled());

    rig.setRules({Repeating("r", "3", "10")});
    rig.tickAt(QTime(8, 0));
    rig.scheduler.SwitchOffRinging();
    QVERIFY(!rig.timer2.enabled());
    QCOMPARE(rig.scheduler.RepetitionsLeft, 0);
    QCOMPARE(rig.scheduler.RepeatingRule, -1);
}

void RepetitionTest::offButtonDuringRepeatedFiring() {
    SchedulerRig rig;
    rig.setRules({Repeating("r", "3", "10")});
    rig.tickAt(QTime(8, 0));
    // The button is pressed from inside the play, so SwitchOffRinging() runs while the firing is
    // still on the stack. The firing must cope with the repetition vanishing under it and must not
    // arm the timer again when it finishes.
    rig.signal.duringPlay = [&](const QString&) { rig.scheduler.SwitchOffRinging(); };
    rig.timer2.fire();
    // The firing completes its plays (none extra: the count is spent) and its action.
    QCOMPARE(rig.launcher.launches.size(), 2);
    QVERIFY(!rig.timer2.enabled());
    QCOMPARE(rig.scheduler.RepeatingRule, -1);
    QCOMPARE(rig.scheduler.RepetitionsLeft, 0);

    // Pressed while the first firing rings: no repetition is armed at all.
    SchedulerRig first;
    first.setRules({Repeating("r", "3", "10")});
    first.signal.duringPlay = [&](const QString&) { first.scheduler.SwitchOffRinging(); };
    first.tickAt(QTime(8, 0));
    QVERIFY(!first.timer2.enabled());
    QCOMPARE(first.scheduler.RepeatingRule, -1);
    QCOMPARE(first.launcher.launches.size(), 1);
}

// With the signal off a repetition still counts down and runs its action: one launch from the tick
// and one from each of the two periods make three.
void RepetitionTest::signalOffRepeatsSilently() {
    SchedulerRig rig;
    rig.setRules({QStringLiteral("r,T,0800-0900,0:1111111,0,1:3;10,1:act")});
    rig.tickAt(QTime(8, 0));
    rig.timer2.fire();
    rig.timer2.fire();
    QCOMPARE(rig.signal.played, QStringList());
    QCOMPARE(rig.launcher.launches.size(), 3);
}

void RepetitionTest::errorInRepeatedFiringKeepsTimer() {
    SchedulerRig rig;
    rig.setRules({Repeating("r", "3", "10")});
    rig.tickAt(QTime(8, 0));
    // The text is read again at each repetition, so an edit made between two firings takes effect,
    // and so does a mistake in it.
    rig.store.Rules[0] = Repeating("r", "3", "ten");
    rig.timer2.fire();
    QCOMPARE(rig.errors, QStringList{"'ten' is not a valid integer value"});
    // A firing that fails uses up no repetition. The timer goes on, and once the text is mended
    // the next period counts 2 down to 1.
    QCOMPARE(rig.scheduler.RepetitionsLeft, 2);
    QVERIFY(rig.timer2.enabled());
    rig.store.Rules[0] = Repeating("r", "3", "10");
    rig.timer2.fire();
    QCOMPARE(rig.scheduler.RepetitionsLeft, 1);
}

void RepetitionTest::deletion_data() {
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("repeating");  // afterwards; -1 ended
    // The repeating rule sits at index 1 of three. Deleting index 0 moves it down to 0, deleting
    // index 2 leaves it at 1, and deleting the rule itself ends the repetition.
    QTest::newRow("the repeating rule") << 1 << -1;
    QTest::newRow("a rule before it") << 0 << 0;
    QTest::newRow("a rule after it") << 2 << 1;
}

void RepetitionTest::deletion() {
    QFETCH(int, deleted);
    QFETCH(int, repeating);
    SchedulerRig rig;
    // The neighbours x and y are switched off, so they never fire and cannot take the repetition
    // over from r.
    rig.setRules({QStringLiteral("x,F,0000-2359,0:1111111,0,0,1:"), Repeating("r", "3", "10"),
                  QStringLiteral("y,F,0000-2359,0:1111111,0,0,1:")});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.scheduler.RepeatingRule, 1);
    rig.deleteRule(deleted);
    QCOMPARE(rig.scheduler.RepeatingRule, repeating);
    QCOMPARE(rig.timer2.enabled(), repeating >= 0);
    rig.timer2.fire();
    // RepeatingRule is an index, not a name; launching r-action shows that the shifted index still
    // points at the same rule.
    if (repeating >= 0) QCOMPARE(rig.launcher.launches.last().file, QStringLiteral("r-action"));
}

void RepetitionTest::disabledRuleStillRepeats() {
    SchedulerRig rig;
    rig.setRules({Repeating("r", "3", "10")});
    rig.tickAt(QTime(8, 0));
    // The switch holds back new firings by the tick, not a repetition that is already running.
    SetRuleEnabled(rig.store.Rules[0], false);
    rig.timer2.fire();
    QCOMPARE(rig.launcher.launches.size(), 2);
    QCOMPARE(rig.scheduler.RepetitionsLeft, 1);
}

void RepetitionTest::nestedFiringDuringSignal() {
    SchedulerRig rig;
    rig.options.screenSaverOff = true;
    rig.setRules({Repeating("a", "3", "10", "0800-0800"),
                  QStringLiteral("b,T,0805-0900,0:1111111,1:b.wav,0,1:b-action")});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.scheduler.RepetitionsLeft, 2);

    // While the tick's firing of b plays its signal, the next tick and the end of a's
    // repetition period arrive.
    int keepAlivesInside = -1;
    rig.signal.duringPlay = [&](const QString& file) {
        // The repetition of a plays through this same hook, so without the check its own plays
        // would fire both timers again.
        if (file != "b.wav") return;
        const qsizetype before = rig.keepAlive.calls.size();
        rig.clock.advanceMs(1000);
        rig.timer1.fire();
        keepAlivesInside = int(rig.keepAlive.calls.size() - before);
        // Unlike the tick, a repetition may run inside another firing. It plays a.wav 1 + (3 - 2)
        // = 2 times and runs a-action before b's firing gets to its own action, which gives the
        // orders checked below.
        rig.timer2.fire();
    };
    rig.tickAt(QTime(8, 5));

    QCOMPARE(keepAlivesInside, 0);  // the nested tick returned at once
    QCOMPARE(rig.signal.played, (QStringList{"a.wav", "b.wav", "a.wav", "a.wav"}));
    QStringList actions;
    for (const auto& l : rig.launcher.launches) actions << l.file;
    QCOMPARE(actions, (QStringList{"a-action", "a-action", "b-action"}));
    QCOMPARE(rig.scheduler.RepetitionsLeft, 1);
    QCOMPARE(rig.scheduler.RepeatingRule, 0);
    QVERIFY(rig.store.RuleActive[1]);
    QCOMPARE(rig.list.shown, (QList<int>{0, 1, 0}));
    QVERIFY(rig.shell.animated);
    // The flag must be down again after the outer tick, or every later tick would return at once.
    QVERIFY(!rig.scheduler.TickBusy);
    QCOMPARE(rig.errors, QStringList());
}

void RepetitionTest::repetitionNestedInRepetition() {
    SchedulerRig rig;
    rig.setRules({Repeating("r", "3", "1")});
    rig.tickAt(QTime(8, 0));

    // The first repetition's signal outlasts the interval: the next period ends while it plays.
    bool nested = false;
    rig.signal.duringPlay = [&](const QString&) {
        // Lets only the very first play end a period; otherwise each play, nested ones too, would
        // start another repetition.
        if (nested) return;
        nested = true;
        rig.timer2.fire();
    };
    rig.signal.played.clear();
    rig.launcher.launches.clear();
    rig.timer2.fire();

    // Nested: 1 + (3 - 2) plays, RepetitionsLeft 1. Outer, on what the nested run left: 2 extra
    // plays, its action, RepetitionsLeft 0 and the end.
    QCOMPARE(rig.signal.played.size(), (1 + 2) + (1 + 1));
    QCOMPARE(rig.launcher.launches.size(), 2);
    QCOMPARE(rig.scheduler.RepetitionsLeft, 0);
    QCOMPARE(rig.scheduler.RepeatingRule, -1);
    QVERIFY(!rig.timer2.enabled());
    QCOMPARE(rig.errors, QStringList());
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(RepetitionTest)
#include "tst_Repetition.moc"
