// SPDX-License-Identifier: GPL-3.0-or-later
// The real timers: Timer1 steps on whole wall-clock seconds and makes up no missed tick;
// Timer2 keeps its running period unless it gets a new interval.
#include "platform/linux/AlignedSecondTimer.h"
#include "platform/linux/IntervalTimer.h"

#include <QDateTime>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>
#include <memory>
#include <vector>

using namespace zorelik;

class TimersTest : public QObject {
    Q_OBJECT
  private slots:
    void ticksOnWholeSeconds();
    void busyHandlerMakesNothingUp();
    void ticksReachNestedLoops();
    void switchedOffStaysQuiet();
    void sleepsUntilTheSecondAskedFor_data();
    void sleepsUntilTheSecondAskedFor();
    void wakesForTheNextSecond();
    void intervalTimerKeepsItsPeriod();
    void noTimerLeftStaysOff();
};

// Every descriptor of the process is taken when the timer is made and when it is first
// switched on: it stays off (start-up reports that); once one is free, switching on works.
void TimersTest::noTimerLeftStaysOff() {
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &before) == 0);
    std::vector<int> taken;
    rlimit low = before;
    low.rlim_cur = 64;
    QVERIFY(setrlimit(RLIMIT_NOFILE, &low) == 0);
    for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
    auto timer = std::make_unique<AlignedSecondTimer>();
    timer->setEnabled(true);
    const bool onWithoutDescriptor = timer->enabled();
    for (int fd : taken) ::close(fd);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &before) == 0);
    QVERIFY(!onWithoutDescriptor);

    int ticks = 0;
    timer->onTimeout = [&] { ++ticks; };
    timer->setEnabled(true);
    QVERIFY(timer->enabled());
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 5000);
}

void TimersTest::ticksOnWholeSeconds() {
    AlignedSecondTimer timer;
    QList<qint64> ticks;
    timer.onTimeout = [&] { ticks << QDateTime::currentMSecsSinceEpoch(); };
    timer.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 10000);
    timer.setEnabled(false);
    for (qsizetype k = 0; k < ticks.size(); ++k) {
        // Never before its second; on a quiet machine a few ms after it.
        QVERIFY2(ticks[k] % 1000 < 500, qPrintable(QString::number(ticks[k] % 1000)));
        if (k > 0) QCOMPARE(ticks[k] / 1000 - ticks[k - 1] / 1000, 1);
    }
}

void TimersTest::busyHandlerMakesNothingUp() {
    AlignedSecondTimer timer;
    QList<qint64> ticks;
    timer.onTimeout = [&] {
        ticks << QDateTime::currentMSecsSinceEpoch();
        if (ticks.size() == 1) QThread::msleep(2500);  // the thread is busy for 2.5 periods
    };
    timer.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 4, 15000);
    timer.setEnabled(false);
    // One late tick after the busy spell, then whole seconds again: never two in one second.
    for (qsizetype k = 1; k < ticks.size(); ++k) QVERIFY(ticks[k] / 1000 > ticks[k - 1] / 1000);
    QVERIFY(ticks[1] - ticks[0] >= 2500);
}

void TimersTest::ticksReachNestedLoops() {
    AlignedSecondTimer timer;
    int depth = 0, nested = 0;
    timer.onTimeout = [&] {
        if (depth > 0) {
            ++nested;
            return;
        }
        ++depth;
        // As a firing waits for its signal: the event loop runs on inside the handler.
        (void)QTest::qWaitFor([&] { return nested >= 2; }, 5000);
        --depth;
    };
    timer.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(nested >= 2, 10000);
    timer.setEnabled(false);
}

void TimersTest::switchedOffStaysQuiet() {
    AlignedSecondTimer timer;
    int ticks = 0;
    timer.onTimeout = [&] { ++ticks; };
    timer.setEnabled(true);
    QVERIFY(timer.enabled());
    timer.setEnabled(false);
    QTest::qWait(1200);
    QCOMPARE(ticks, 0);
}

// In the handler of its first tick (second S) the timer is told to sleep until S + ahead: no
// tick before that second, one at it, and the one-second period from there on.
void TimersTest::sleepsUntilTheSecondAskedFor_data() {
    QTest::addColumn<int>("ahead");
    QTest::addColumn<int>("gap");
    QTest::newRow("three seconds") << 3 << 3;
    QTest::newRow("the next second: nothing changes") << 1 << 1;
    QTest::newRow("a second passed: nothing changes") << 0 << 1;
}

void TimersTest::sleepsUntilTheSecondAskedFor() {
    QFETCH(int, ahead);
    QFETCH(int, gap);
    AlignedSecondTimer timer;
    QList<qint64> ticks;
    timer.onTimeout = [&] {
        ticks << QDateTime::currentMSecsSinceEpoch();
        if (ticks.size() == 1) timer.sleepUntil(ticks[0] / 1000 + ahead);
    };
    timer.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 15000);
    timer.setEnabled(false);
    QCOMPARE(ticks[1] / 1000 - ticks[0] / 1000, gap);
    QCOMPARE(ticks[2] / 1000 - ticks[1] / 1000, 1);
    for (const qint64 t : ticks) QVERIFY2(t % 1000 < 500, qPrintable(QString::number(t % 1000)));
}

// Sleeping over a few seconds, woken a moment after its tick: the next tick comes at the next
// whole second, and a wake while ticking every second adds none.
void TimersTest::wakesForTheNextSecond() {
    AlignedSecondTimer timer;
    QList<qint64> ticks;
    timer.onTimeout = [&] {
        ticks << QDateTime::currentMSecsSinceEpoch();
        if (ticks.size() == 1) {
            timer.sleepUntil(ticks[0] / 1000 + 5);
            QTimer::singleShot(200, [&timer] { timer.wake(); });
        } else if (ticks.size() == 2) {
            QTimer::singleShot(200, [&timer] { timer.wake(); });
        }
    };
    timer.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 15000);
    timer.setEnabled(false);
    QCOMPARE(ticks[1] / 1000 - ticks[0] / 1000, 1);
    QCOMPARE(ticks[2] / 1000 - ticks[1] / 1000, 1);
}

void TimersTest::intervalTimerKeepsItsPeriod() {
    IntervalTimer timer;
    int fired = 0;
    timer.onTimeout = [&] { ++fired; };
    timer.setInterval(60000);
    timer.setEnabled(true);
    QTest::qWait(300);
    // Switching on while on and the same interval keep the running period.
    timer.setEnabled(true);
    timer.setInterval(60000);
    QVERIFY(timer.remainingTimeMs() <= 59800);
    // A new interval starts a new period.
    timer.setInterval(120000);
    QVERIFY(timer.remainingTimeMs() > 119000);
    // An interval of 0 keeps it from running, though it stays switched on.
    timer.setInterval(0);
    QVERIFY(timer.enabled());
    QCOMPARE(timer.remainingTimeMs(), -1);
    timer.setInterval(50);
    QTRY_VERIFY(fired >= 2);
    timer.setEnabled(false);
    QCOMPARE(timer.remainingTimeMs(), -1);
}

QTEST_GUILESS_MAIN(TimersTest)
#include "tst_Timers.moc"
