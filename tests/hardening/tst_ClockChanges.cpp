// SPDX-License-Identifier: GPL-3.0-or-later
// The wall clock does not run smoothly: the user sets it, daylight saving moves it, the machine
// sleeps. Each row drives the scheduler's tick through a script on the fake clock and counts
// what a TV rule did: a firing starts the TV program, a stop closes its window. A rule fires
// once per rising edge of its condition, never for a window that ended while the program was
// not looking, and does fire when the program wakes inside a window.

#include "support/PortRig.h"

#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace zorelik;
using namespace zorelik::test;

namespace {

// Daylight saving that begins and ends on a Monday (the last one of March and of October), so
// that the weekday of a rule and the change meet: 2024-03-25 02:00 -> 03:00, 2024-10-28
// 03:00 -> 02:00.
constexpr char MondayDst[] = "CET-1CEST,M3.5.1/2,M10.5.1/3";

// "5s", "31m", "1h", "1d" (with a sign for jumps).
qint64 Seconds(const QString& amount) {
    const qint64 n = amount.chopped(1).toLongLong();
    switch (amount.back().unicode()) {
        case 's':
            return n;
        case 'm':
            return n * 60;
        case 'h':
            return n * 3600;
        case 'd':
            return n * 86400;
    }
    qFatal("bad amount %s", qPrintable(amount));
}

// Runs a script of ";"-separated steps:
//   at 2024-03-25T01:59:50   set the clock, no tick
//   run 20s                  one tick per second for that long
//   jump -1h / jump +1d      the user sets the clock by that much of wall time, then a tick
//   sleep 9h                 the machine sleeps: time passes without ticks, then a tick
void Play(SchedulerRig& rig, const QString& script) {
    for (const QString& raw : script.split(u';')) {
        const QStringList step = raw.trimmed().split(u' ');
        const QString& verb = step[0];
        if (verb == u"at") {
            rig.clock.set(QDateTime::fromString(step[1], Qt::ISODate));
            QVERIFY2(rig.clock.now().isValid(), qPrintable(raw));
        } else if (verb == u"run") {
            for (qint64 s = Seconds(step[1]); s > 0; --s) {
                rig.clock.advanceMs(1000);
                rig.timer1.fire();
            }
        } else if (verb == u"jump") {
            const QDateTime now = rig.clock.now();
            const qint64 by = Seconds(step[1].mid(1)) * (step[1][0] == u'-' ? -1 : 1);
            // Wall time: the clock then shows the same time of day so many days or hours on.
            const QDateTime wall = by % 86400 == 0 ? now.addDays(by / 86400)
                                                   : QDateTime(now.date(), now.time()).addSecs(by);
            rig.clock.set(wall);
            rig.timer1.fire();
        } else if (verb == u"sleep") {
            rig.clock.advanceMs(Seconds(step[1]) * 1000);
            rig.timer1.fire();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + raw));
        }
    }
}

}  // namespace

class ClockChangesTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void script_data();
    void script();

  private:
    QByteArray oldTz_;
};

void ClockChangesTest::initTestCase() {
    oldTz_ = qgetenv("TZ");
    qputenv("TZ", MondayDst);
    ::tzset();
    // The zone must really change on those Mondays, or the rows below prove nothing.
    const QDateTime before(QDate(2024, 3, 25), QTime(1, 59, 59));
    QCOMPARE(before.addSecs(1).time(), QTime(3, 0));
    const QDateTime autumn(QDate(2024, 10, 28), QTime(1, 0));
    QCOMPARE(autumn.addSecs(3 * 3600).time(), QTime(3, 0));  // the hour from 02:00 came twice
    QCOMPARE(QDate(2024, 3, 25).dayOfWeek(), 1);
}

void ClockChangesTest::cleanupTestCase() {
    qputenv("TZ", oldTz_);
    ::tzset();
}

void ClockChangesTest::script_data() {
    QTest::addColumn<QString>("window");  // TimeFrom-TimeTo,Period:Days
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("fires");
    QTest::addColumn<int>("stops");

    // Clock set by the user (2024-01-01 is a Monday).
    QTest::newRow("forward an hour into a window")
        << "0900-1000,0:1111111"
        << "at 2024-01-01T08:45:00; run 5s; jump +1h; run 5s" << 1 << 0;
    QTest::newRow("forward an hour over a whole window")
        << "0900-0930,0:1111111"
        << "at 2024-01-01T08:50:00; run 5s; jump +1h; run 5s" << 0 << 0;
    QTest::newRow("back an hour out of a window, then through it again")
        << "0900-1000,0:1111111"
        << "at 2024-01-01T09:30:00; run 5s; jump -1h; run 31m" << 2 << 1;
    QTest::newRow("back an hour inside a window")
        << "0800-1200,0:1111111"
        << "at 2024-01-01T10:00:00; run 5s; jump -1h; run 5s" << 1 << 0;
    QTest::newRow("forward a day onto a day off")
        << "0900-1000,0:1000000"
        << "at 2024-01-01T09:30:00; run 5s; jump +1d; run 5s" << 1 << 1;
    QTest::newRow("back a day onto a day on")
        << "0900-1000,0:1000000"
        << "at 2024-01-02T09:30:00; run 5s; jump -1d; run 5s" << 1 << 0;
    // Yesterday's window has ended, even though the clock now shows today's.
    QTest::newRow("forward a day from one window into the next")
        << "0900-1000,0:1111111"
        << "at 2024-01-01T09:30:00; run 5s; jump +1d; run 5s" << 2 << 1;
    QTest::newRow("forward a day past a date range")
        << "0900-1000,1:01.01.2024-01.01.2024"
        << "at 2024-01-01T09:30:00; run 5s; jump +1d; run 5s" << 1 << 1;

    // Daylight saving begins: the hour from 02:00 does not exist that Monday. A window it
    // skips fires once at the first second after the change; its falling edge follows.
    QTest::newRow("spring: a window inside the skipped hour")
        << "0200-0259,0:1000000"
        << "at 2024-03-25T01:59:50; run 20s; run 2h" << 1 << 1;
    QTest::newRow("spring: a window ending in the skipped hour")
        << "0130-0230,0:1000000"
        << "at 2024-03-25T01:29:55; run 35m; run 5m" << 1 << 1;
    QTest::newRow("spring: a skipped window on a day off")
        << "0200-0259,0:0100000"
        << "at 2024-03-25T01:59:50; run 20s; run 2h" << 0 << 0;
    QTest::newRow("spring: a short sleep across the change, a skipped window")
        << "0200-0259,0:1000000"
        << "at 2024-03-25T01:50:00; run 5s; sleep 30m; run 5s" << 1 << 1;
    // Asleep for longer than the change: the wall clock rule, as after any sleep.
    QTest::newRow("spring: asleep through the change and a skipped window")
        << "0200-0259,0:1000000"
        << "at 2024-03-25T01:00:00; run 5s; sleep 3h; run 5s" << 0 << 0;
    QTest::newRow("spring: a window starting in the skipped hour")
        << "0230-0400,0:1000000"
        << "at 2024-03-25T01:59:50; run 20s; run 5m" << 1 << 0;
    QTest::newRow("spring: a window across the change")
        << "0130-0300,0:1000000"
        << "at 2024-03-25T01:29:55; run 35m; run 5m" << 1 << 1;
    // Daylight saving ends: the hour from 02:00 comes twice that Monday.
    QTest::newRow("autumn: a window across the repeated hour fires once")
        << "0100-0400,0:1000000"
        << "at 2024-10-28T00:59:55; run 3h" << 1 << 0;
    QTest::newRow("autumn: a window inside the repeated hour fires once")
        << "0215-0230,0:1000000"
        << "at 2024-10-28T01:50:00; run 1h; run 45m" << 1 << 1;
    QTest::newRow("autumn: a window cut in two by the change fires and stops once")
        << "0245-0330,0:1000000"
        << "at 2024-10-28T01:50:00; run 3h" << 1 << 1;
    QTest::newRow("autumn: a window ending in the repeated hour")
        << "0100-0215,0:1000000"
        << "at 2024-10-28T00:59:55; run 3h" << 1 << 1;
    // Set back by hand in the second pass: a window passed again fires again.
    QTest::newRow("autumn: the user sets the clock back in the repeated hour")
        << "0215-0230,0:1000000"
        << "at 2024-10-28T01:50:00; run 1h; run 45m; jump -20m; run 20m" << 2 << 2;
    // Asleep through the first pass: the second is the only one the program sees.
    QTest::newRow("autumn: asleep through the first pass")
        << "0215-0230,0:1000000"
        << "at 2024-10-28T01:00:00; run 5s; sleep 2h; run 30m" << 1 << 1;
    QTest::newRow("autumn: the window after the change")
        << "0300-0310,0:1000000"
        << "at 2024-10-28T01:50:00; run 3h" << 1 << 1;

    // A 9-hour suspend from 23:00 on Monday to 08:00 on Tuesday.
    QTest::newRow("asleep through a whole window")
        << "0200-0300,0:1111111"
        << "at 2024-01-01T23:00:00; run 5s; sleep 9h; run 5s" << 0 << 0;
    QTest::newRow("wakes inside a window")
        << "0700-0900,0:1111111"
        << "at 2024-01-01T23:00:00; run 5s; sleep 9h; run 5s" << 1 << 0;
    QTest::newRow("active at sleep, its window ended while asleep")
        << "2255-2330,0:1111111"
        << "at 2024-01-01T23:00:00; run 5s; sleep 9h; run 5s" << 1 << 1;
    QTest::newRow("active at sleep, wakes in the next day's window")
        << "0000-2359,0:1111111"
        << "at 2024-01-01T23:00:00; run 5s; sleep 9h; run 5s" << 2 << 1;
    QTest::newRow("wakes on a day off")
        << "0700-0900,0:1000000"
        << "at 2024-01-01T23:00:00; run 5s; sleep 9h; run 5s" << 0 << 0;
    QTest::newRow("wakes across the spring change")
        << "0700-1000,0:1000000"
        << "at 2024-03-24T23:00:00; run 5s; sleep 9h; run 5s" << 1 << 0;
}

void ClockChangesTest::script() {
    QFETCH(QString, window);
    QFETCH(QString, script);
    QFETCH(int, fires);
    QFETCH(int, stops);

    QTemporaryDir dir;
    SchedulerRig rig;
    rig.options.tvPath = dir.filePath(QStringLiteral("tv"));
    rig.options.tvTitle = QStringLiteral("TV");
    rig.windows.add(QStringLiteral("TV"));
    rig.setRules({QStringLiteral("Новости,T,") + window + QStringLiteral(",0,0,0:7")});

    Play(rig, script);
    QCOMPARE(rig.errors, QStringList());
    QCOMPARE(int(rig.launcher.launches.size()), fires);
    QCOMPARE(int(rig.windows.closed.size()), stops);
}

QTEST_APPLESS_MAIN(ClockChangesTest)
#include "tst_ClockChanges.moc"
