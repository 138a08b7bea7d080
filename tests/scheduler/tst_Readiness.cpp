// SPDX-License-Identifier: GPL-3.0-or-later
// Readying the signal of the rule that fires at the next minute's start, and giving it back
// when that rule will not fire after all.
#include "rules/RuleStore.h"
#include "scheduler/NextEdge.h"
#include "scheduler/SignalReadiness.h"
#include "signal/SignalPreparation.h"
#include "support/FakeClock.h"

#include <QTest>

using namespace zorelik;
using namespace zorelik::test;

namespace {

// Monday 1 January 2024.
QDateTime At(int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(2024, 1, 1), QTime(h, mi, s, ms));
}

class RecordingPreparation : public SignalPreparation {
  public:
    void PrepareSignal(const QString& fileName) override { log << "prepare " + fileName; }
    void ReleaseSignal() override { log << "release"; }
    bool StartPreparedSignal() override {
        log << "start";
        return true;
    }
    QStringList log;
};

struct Rig {
    RuleStore store;
    FakeClock clock{At(8, 0)};
    RecordingPreparation signal;
    bool idle = true;
    SignalReadiness readiness{store, clock, signal, [this] { return idle; }};
    int windowReadied = 0;
    Rig() {
        readiness.onFiringAhead = [this] { ++windowReadied; };
    }

    void rules(const QStringList& texts) {
        store.RuleCount = int(texts.size());
        for (int i = 0; i < texts.size(); ++i) store.Rules[i] = texts[i];
    }
    // Ticks at every whole second from..to (inclusive), as Timer1 does.
    void ticks(const QDateTime& from, const QDateTime& to) {
        for (QDateTime t = from; t <= to; t = t.addSecs(1)) {
            clock.set(t.addMSecs(0));
            readiness.Tick();
        }
    }
};

}  // namespace

class ReadinessTest : public QObject {
    Q_OBJECT
  private slots:
    void nextEdgeIsTheNextMinute_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("edge");
        QTest::newRow("mid-minute") << At(8, 29, 57) << At(8, 30);
        QTest::newRow("on the minute") << At(8, 30) << At(8, 31);
        QTest::newRow("before midnight")
            << At(23, 59, 58) << QDateTime(QDate(2024, 1, 2), QTime(0, 0));
    }
    void nextEdgeIsTheNextMinute() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, edge);
        QCOMPARE(NextEdgeAfter(now), edge);
    }

    // Which rule fires at 08:30 on Monday 1 January 2024, and what is readied for it.
    void readiedForTheEdge_data() {
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("window");  // a rule fires, signal or not: the window gets ready
        const QStringList wav{"prepare /a.wav"};
        QTest::newRow("weekly, today on")
            << QStringList{"A,T,0830-0845,0:1000000,1:/a.wav,0,1:"} << wav << true;
        QTest::newRow("today off")
            << QStringList{"A,T,0830-0845,0:0111111,1:/a.wav,0,1:"} << QStringList{} << false;
        QTest::newRow("switched off")
            << QStringList{"A,F,0830-0845,0:1111111,1:/a.wav,0,1:"} << QStringList{} << false;
        QTest::newRow("window later")
            << QStringList{"A,T,0831-0845,0:1111111,1:/a.wav,0,1:"} << QStringList{} << false;
        QTest::newRow("dated, in range")
            << QStringList{"A,T,0830-0830,1:01.01.2024-01.01.2024,1:/a.wav,0,1:"} << wav << true;
        QTest::newRow("dated, from tomorrow")
            << QStringList{"A,T,0830-0830,1:02.01.2024-05.01.2024,1:/a.wav,0,1:"} << QStringList{}
            << false;
        QTest::newRow("no signal")
            << QStringList{"A,T,0830-0845,0:1111111,0,0,1:/bin/true"} << QStringList{} << true;
        QTest::newRow("a later rule's signal is the tick's first sound")
            << QStringList{"A,T,0830-0845,0:1111111,0,0,1:/bin/true",
                           "B,T,0830-0845,0:1111111,1:/b.wav,0,1:"}
            << QStringList{"prepare /b.wav"} << true;
        QTest::newRow("the first firing rule's signal")
            << QStringList{"B,T,0830-0845,0:1111111,1:/b.wav,0,1:",
                           "A,T,0830-0845,0:1111111,1:/a.wav,0,1:"}
            << QStringList{"prepare /b.wav"} << true;
        QTest::newRow("a text that does not convert is passed over")
            << QStringList{"X,T,08x0-0845,0:1111111,1:/x.wav,0,1:",
                           "A,T,0830-0845,0:1111111,1:/a.wav,0,1:"}
            << wav << true;
        QTest::newRow("file that cannot play: still readied (as the melody)")
            << QStringList{"A,T,0830-0830,0:1111111,1:,0,1:"} << QStringList{"prepare "} << true;
    }
    void readiedForTheEdge() {
        QFETCH(QStringList, rules);
        QFETCH(QStringList, log);
        QFETCH(bool, window);
        Rig rig;
        rig.rules(rules);
        rig.ticks(At(8, 29, 50), At(8, 29, 59));
        QCOMPARE(rig.signal.log, log);
        QCOMPARE(rig.windowReadied, window ? 1 : 0);  // once for the edge, not on every tick
    }

    void readiedOnlyWithinTheLead() {
        Rig rig;
        rig.rules({"A,T,0830-0845,0:1111111,1:/a.wav,0,1:"});
        rig.ticks(At(8, 29, 0), At(8, 29, 56));
        QVERIFY(rig.signal.log.isEmpty());
        rig.ticks(At(8, 29, 57), At(8, 29, 57));
        QCOMPARE(rig.signal.log, QStringList{"prepare /a.wav"});
        rig.ticks(At(8, 29, 58), At(8, 29, 59));
        QCOMPARE(rig.signal.log.size(), 1);  // once, not on every tick
    }

    // The tick at the readied edge starts the signal before the scheduler's pass, once, and
    // only within the edge's own second, when nothing else is under way; the Tick after the
    // pass gives back what the firing did not take.
    void startedAtItsEdgeOnly_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("started");
        const QString wav = "A,T,0830-0845,0:1111111,1:/a.wav,0,1:";
        QTest::newRow("at the edge") << wav << At(8, 30, 0, 0) << true << true;
        QTest::newRow("late in its second") << wav << At(8, 30, 0, 999) << true << true;
        QTest::newRow("before the edge") << wav << At(8, 29, 59, 999) << true << false;
        QTest::newRow("a second late") << wav << At(8, 30, 1) << true << false;
        QTest::newRow("a pass or signal under way") << wav << At(8, 30) << false << false;
        QTest::newRow("no signal readied")
            << "A,T,0830-0845,0:1111111,0,0,1:/bin/true" << At(8, 30) << true << false;
    }
    void startedAtItsEdgeOnly() {
        QFETCH(QString, rule);
        QFETCH(QDateTime, at);
        QFETCH(bool, idle);
        QFETCH(bool, started);
        Rig rig;
        rig.rules({rule});
        rig.ticks(At(8, 29, 50), At(8, 29, 59));
        rig.signal.log.clear();
        rig.clock.set(at);
        rig.idle = idle;
        rig.readiness.StartAtEdge();
        rig.readiness.StartAtEdge();  // a nested tick of the same second starts nothing more
        QCOMPARE(rig.signal.log, started ? QStringList{"start"} : QStringList{});
    }

    void alreadyFiredRuleReadiesNothing() {
        Rig rig;
        rig.rules({"A,T,0800-0845,0:1111111,1:/a.wav,0,1:"});
        rig.store.RuleActive[0] = true;  // fired at 08:00 and holds on
        rig.ticks(At(8, 29, 55), At(8, 29, 59));
        QVERIFY(rig.signal.log.isEmpty());
    }

    void releasedWhenTheRuleWillNotFire_data() {
        QTest::addColumn<QString>("change");  // made at 08:29:58
        QTest::newRow("switched off") << "A,F,0830-0845,0:1111111,1:/a.wav,0,1:";
        QTest::newRow("window moved") << "A,T,0835-0845,0:1111111,1:/a.wav,0,1:";
        QTest::newRow("today off") << "A,T,0830-0845,0:0111111,1:/a.wav,0,1:";
        QTest::newRow("signal off") << "A,T,0830-0845,0:1111111,0,0,1:";
    }
    void releasedWhenTheRuleWillNotFire() {
        QFETCH(QString, change);
        Rig rig;
        rig.rules({"A,T,0830-0845,0:1111111,1:/a.wav,0,1:"});
        rig.ticks(At(8, 29, 57), At(8, 29, 57));
        rig.store.Rules[0] = change;
        rig.ticks(At(8, 29, 58), At(8, 30, 2));
        QCOMPARE(rig.signal.log, (QStringList{"prepare /a.wav", "release"}));
    }

    void otherFileReadiesAfresh() {
        Rig rig;
        rig.rules({"A,T,0830-0845,0:1111111,1:/a.wav,0,1:"});
        rig.ticks(At(8, 29, 57), At(8, 29, 57));
        rig.store.Rules[0] = "A,T,0830-0845,0:1111111,1:/b.wav,0,1:";
        rig.ticks(At(8, 29, 58), At(8, 29, 58));
        QCOMPARE(rig.signal.log, (QStringList{"prepare /a.wav", "release", "prepare /b.wav"}));
    }

    void deletedRuleIsReleased() {
        Rig rig;
        rig.rules({"A,T,0830-0845,0:1111111,1:/a.wav,0,1:"});
        rig.ticks(At(8, 29, 57), At(8, 29, 57));
        rig.store.RuleCount = 0;
        rig.ticks(At(8, 29, 58), At(8, 29, 58));
        QCOMPARE(rig.signal.log, (QStringList{"prepare /a.wav", "release"}));
    }

    void edgePassedGivesBackWhatWasNotTaken() {
        // The firing takes the readied signal in the edge's tick; whatever it did not take is
        // given back after it.
        Rig rig;
        rig.rules({"A,T,0830-0845,0:1111111,1:/a.wav,0,1:"});
        rig.ticks(At(8, 29, 57), At(8, 29, 59));
        rig.store.RuleActive[0] = true;  // fired at 08:30:00
        rig.ticks(At(8, 30, 0), At(8, 30, 5));
        QCOMPARE(rig.signal.log, (QStringList{"prepare /a.wav", "release"}));
    }

    void busyTickReadiesNothing() {
        Rig rig;
        rig.rules({"A,T,0830-0845,0:1111111,1:/a.wav,0,1:"});
        rig.idle = false;  // not ready yet, or a signal is sounding
        rig.ticks(At(8, 29, 55), At(8, 29, 59));
        QVERIFY(rig.signal.log.isEmpty());
    }

    // In the tray the tick sleeps between the watch's seconds: the lead is still found, and a
    // clock set back an hour does not keep the readying away for that hour.
    void readiedWhenTicksSkipSeconds_data() {
        QTest::addColumn<QList<int>>("seconds");   // the ticks of 08:29 before the lead
        QTest::addColumn<QDateTime>("setBackTo");  // the clock set back after them, or invalid
        QTest::newRow("the tray's seconds")
            << QList<int>{0, 1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55} << QDateTime();
        QTest::newRow("one late tick") << QList<int>{1, 20} << QDateTime();
        QTest::newRow("the clock set back an hour")
            << QList<int>{1, 5, 10} << QDateTime(At(8, 29, 56).addSecs(-3600));
    }
    void readiedWhenTicksSkipSeconds() {
        QFETCH(QList<int>, seconds);
        QFETCH(QDateTime, setBackTo);
        Rig rig;
        rig.rules(
            {"A,T,0830-0845,0:1111111,1:/a.wav,0,1:", "B,T,0730-0745,0:1111111,1:/b.wav,0,1:"});
        for (const int s : seconds) rig.ticks(At(8, 29, s), At(8, 29, s));
        if (setBackTo.isValid()) {
            rig.ticks(setBackTo, setBackTo.addSecs(2));
            QCOMPARE(rig.signal.log, QStringList{"prepare /b.wav"});
            return;
        }
        QVERIFY(rig.signal.log.isEmpty());
        rig.ticks(At(8, 29, 57), At(8, 29, 57));
        QCOMPARE(rig.signal.log, QStringList{"prepare /a.wav"});
    }

    void midnightEdgeUsesTomorrowsDay() {
        Rig rig;
        // Tuesday only: at 00:00 on Tuesday 2 January.
        rig.rules({"A,T,0000-0010,0:0100000,1:/a.wav,0,1:"});
        rig.ticks(At(23, 59, 55), At(23, 59, 59));
        QCOMPARE(rig.signal.log, QStringList{"prepare /a.wav"});
    }
};

QTEST_GUILESS_MAIN(ReadinessTest)
#include "tst_Readiness.moc"
