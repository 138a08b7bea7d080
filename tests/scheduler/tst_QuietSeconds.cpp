// SPDX-License-Identifier: GPL-3.0-or-later
// Which second the tick has to wake for next, while the program sits in the tray.
#include "scheduler/QuietSeconds.h"

#include <QTest>

using namespace zorelik;

namespace {

// 2024-01-01 08:00:00 UTC, a minute's start.
constexpr qint64 Minute = 1704096000;

}  // namespace

class QuietSecondsTest : public QObject {
    Q_OBJECT
  private slots:
    void nextTick_data() {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<qint64>("next");
        QTest::addColumn<bool>("edgeDue");
        // Quiet with something due at the edge: asleep between the edges, every second around
        // them.
        QTest::newRow("after the falling edges") << Minute + 1 << 0 << true << Minute + 57 << true;
        QTest::newRow("between the edges") << Minute + 5 << 0 << true << Minute + 57 << true;
        QTest::newRow("mid-minute") << Minute + 11 << 0 << true << Minute + 57 << true;
        QTest::newRow("late in the minute") << Minute + 55 << 0 << true << Minute + 57 << true;
        QTest::newRow("before the lead") << Minute + 56 << 0 << true << Minute + 57 << true;
        QTest::newRow("in the lead") << Minute + 57 << 0 << true << Minute + 58 << true;
        QTest::newRow("to the rising edges") << Minute + 59 << 0 << true << Minute + 60 << true;
        QTest::newRow("to the falling edges") << Minute + 60 << 0 << true << Minute + 61 << true;
        // Whole-minute offsets keep the local minute's start on the UTC one.
        QTest::newRow("three hours east") << Minute + 1 << 3 * 3600 << true << Minute + 57 << true;
        QTest::newRow("a quarter-hour zone")
            << Minute + 2 << 5 * 3600 + 45 * 60 << true << Minute + 57 << true;
        QTest::newRow("west of UTC") << Minute + 56 << -5 * 3600 << true << Minute + 57 << true;
        // Before the epoch the second of the minute is still counted forwards.
        QTest::newRow("before the epoch") << qint64(-119) << 0 << true << qint64(-63) << true;
        // Otherwise every second.
        QTest::newRow("not quiet") << Minute + 10 << 0 << false << Minute + 11 << true;
        QTest::newRow("not quiet, before the lead")
            << Minute + 56 << 0 << false << Minute + 57 << true;
        QTest::newRow("an offset with seconds") << Minute + 10 << 30 << true << Minute + 11 << true;
        QTest::newRow("a negative offset with seconds")
            << Minute + 2 << -(3600 + 17) << true << Minute + 3 << true;
        // Nothing due at the coming edge: only the lead's first second, once a minute.
        QTest::newRow("nothing due, after the edges")
            << Minute + 1 << 0 << true << Minute + 57 << false;
        QTest::newRow("nothing due, in the lead")
            << Minute + 57 << 0 << true << Minute + 117 << false;
        QTest::newRow("nothing due, at the edge") << Minute << 0 << true << Minute + 57 << false;
        QTest::newRow("nothing due, east")
            << Minute + 58 << 3 * 3600 << true << Minute + 117 << false;
        QTest::newRow("nothing due, before the epoch")
            << qint64(-3) << 0 << true << qint64(57) << false;
        QTest::newRow("nothing due, not quiet")
            << Minute + 10 << 0 << false << Minute + 11 << false;
        QTest::newRow("nothing due, an offset with seconds")
            << Minute + 10 << 30 << true << Minute + 11 << false;
    }
    void nextTick() {
        QFETCH(qint64, now);
        QFETCH(int, offset);
        QFETCH(bool, allowed);
        QFETCH(qint64, next);
        QFETCH(bool, edgeDue);
        QCOMPARE(qint64(NextTickSecond(now, offset, allowed, edgeDue)), next);
    }
};

QTEST_GUILESS_MAIN(QuietSecondsTest)
#include "tst_QuietSeconds.moc"
