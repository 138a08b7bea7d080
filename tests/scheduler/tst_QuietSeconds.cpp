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
        // Quiet: the watch's cadence between the edges, every second around them.
        QTest::newRow("after the falling edges") << Minute + 1 << 0 << true << Minute + 5;
        QTest::newRow("the watch") << Minute + 5 << 0 << true << Minute + 10;
        QTest::newRow("just off the watch") << Minute + 11 << 0 << true << Minute + 15;
        QTest::newRow("last watch, then the lead") << Minute + 55 << 0 << true << Minute + 57;
        QTest::newRow("before the lead") << Minute + 56 << 0 << true << Minute + 57;
        QTest::newRow("in the lead") << Minute + 57 << 0 << true << Minute + 58;
        QTest::newRow("to the rising edges") << Minute + 59 << 0 << true << Minute + 60;
        QTest::newRow("to the falling edges") << Minute + 60 << 0 << true << Minute + 61;
        // Whole-minute offsets keep the local minute's start on the UTC one.
        QTest::newRow("three hours east") << Minute + 1 << 3 * 3600 << true << Minute + 5;
        QTest::newRow("a quarter-hour zone")
            << Minute + 2 << 5 * 3600 + 45 * 60 << true << Minute + 5;
        QTest::newRow("west of UTC") << Minute + 56 << -5 * 3600 << true << Minute + 57;
        // Before the epoch the second of the minute is still counted forwards.
        QTest::newRow("before the epoch") << qint64(-119) << 0 << true << qint64(-115);
        // Otherwise every second.
        QTest::newRow("not quiet") << Minute + 10 << 0 << false << Minute + 11;
        QTest::newRow("not quiet, before the lead") << Minute + 56 << 0 << false << Minute + 57;
        QTest::newRow("an offset with seconds") << Minute + 10 << 30 << true << Minute + 11;
        QTest::newRow("a negative offset with seconds")
            << Minute + 2 << -(3600 + 17) << true << Minute + 3;
    }
    void nextTick() {
        QFETCH(qint64, now);
        QFETCH(int, offset);
        QFETCH(bool, allowed);
        QFETCH(qint64, next);
        QCOMPARE(qint64(NextTickSecond(now, offset, allowed)), next);
    }
};

QTEST_GUILESS_MAIN(QuietSecondsTest)
#include "tst_QuietSeconds.moc"
