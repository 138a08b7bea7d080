// SPDX-License-Identifier: GPL-3.0-or-later
// The real tick under a wall clock it does not control: the probe runs under libfaketime, the
// test moves the wall clock an hour forward into a rule's window and back out of it. The tick
// that runs when the clock is set, or the one after it, sees the new time, fires the rule and
// later stops it; the monotonic clock (which Qt's timers use) runs on undisturbed, as it does
// when the user or NTP sets the clock.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

namespace {

constexpr char FakeTimeLib[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The wall time on an event line, within a second of `target` (the fake clock restarts from
// the time written, give or take a millisecond, and runs on in real time).
bool NearTarget(const QString& line, const char* event, const QDateTime& target) {
    if (!line.startsWith(QLatin1String(event) + u' ')) return false;
    const QDateTime t = QDateTime::fromString(line.section(u' ', 1), Qt::ISODateWithMs);
    const qint64 ms = target.msecsTo(t);
    return t.isValid() && ms >= -500 && ms <= 1500;
}

// An event line at that wall time of day, or within the second after it.
bool NearTime(const QString& line, const char* event, const QTime& at) {
    if (!line.startsWith(QLatin1String(event) + u' ')) return false;
    const QTime t = QTime::fromString(line.section(u'T', 1).left(8), QStringLiteral("HH:mm:ss"));
    return t.isValid() && (t == at || t == at.addSecs(1));
}

// A tick line of that day at that wall time of day or later (within the same hour). A tick at a
// whole second may read the fake clock a millisecond late and name the next second, so a
// second of its own is not waited for.
bool TickFrom(const QString& line, const QString& day, const QTime& from) {
    if (!line.startsWith(QStringLiteral("tick ") + day + u'T')) return false;
    const QTime t = QTime::fromString(line.section(u'T', 1).left(8), QStringLiteral("HH:mm:ss"));
    return t.isValid() && t >= from && t.hour() == from.hour();
}

}  // namespace

class RealClockJumpTest : public QObject {
    Q_OBJECT
  private slots:
    void jumpIsNoticedByTheNextTick();
    void springSkippedWindowFiresAfterTheChange();
    void autumnRepeatedHourFiresOnce();
    void zoneChangeIsFollowed();

  private:
    // Reads the probe's lines until one starts with `what`; returns the lines read.
    QStringList readUntil(QProcess& probe, const QString& what, int timeoutMs);
    // The same, until a line for which done is true.
    QStringList readUntil(QProcess& probe, const std::function<bool(const QString&)>& done,
                          int timeoutMs);
    void setClock(const QString& wall);
    // In Europe/Berlin, the clock given as seconds since the epoch (so that a wall time of
    // the repeated hour says which of its two passes it is).
    void startBerlinProbe(QProcess& probe, const QString& window, const QDateTime& utc);
    // The tick probe for the rule window HHMM-HHMM under libfaketime, in the zone tz; the fake
    // clock's file holds seconds since the epoch when epochSeconds, else a wall time.
    void startProbe(QProcess& probe, const QString& window, const QString& tz, bool epochSeconds);
    void setClockUtc(const QDateTime& utc);

    QTemporaryDir dir_;
};

QStringList RealClockJumpTest::readUntil(QProcess& probe, const QString& what, int timeoutMs) {
    return readUntil(
        probe, [&what](const QString& line) { return line.startsWith(what); }, timeoutMs);
}

QStringList RealClockJumpTest::readUntil(QProcess& probe,
                                         const std::function<bool(const QString&)>& done,
                                         int timeoutMs) {
    QStringList lines;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        while (probe.canReadLine()) {
            lines << QString::fromUtf8(probe.readLine()).trimmed();
            if (done(lines.back())) return lines;
        }
        probe.waitForReadyRead(100);
    }
    return lines;
}

void RealClockJumpTest::setClock(const QString& wall) {
    QFile f(dir_.filePath(QStringLiteral("faketime")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("@") + wall.toUtf8() + "\n");
}

void RealClockJumpTest::jumpIsNoticedByTheNextTick() {
    if (!QFile::exists(QLatin1String(FakeTimeLib))) QSKIP("libfaketime is not installed");
    setClock(QStringLiteral("2024-01-01 08:00:00"));

    QProcess probe;
    startProbe(probe, QStringLiteral("0900-0905"), QStringLiteral("UTC"), false);

    // Two ticks at 08:00: the probe runs under the fake clock, the rule waits.
    QStringList lines = readUntil(probe, QStringLiteral("tick 2024-01-01T08:00"), 5000);
    QVERIFY2(!lines.isEmpty() && lines.back().startsWith(u"tick 2024-01-01T08:00"),
             qPrintable(lines.join(u'\n')));
    QVERIFY(readUntil(probe, QStringLiteral("tick"), 3000).size() == 1);

    // An hour forward, into the window: within a tick the rule fires at 09:00.
    QElapsedTimer since;
    since.start();
    setClock(QStringLiteral("2024-01-01 09:00:00"));
    lines = readUntil(probe, QStringLiteral("fired"), 5000);
    const qint64 forwardMs = since.elapsed();
    const QDateTime nine(QDate(2024, 1, 1), QTime(9, 0));
    // Fired by the tick that was running when the clock was set, or by the one after it.
    QVERIFY2(!lines.isEmpty() && NearTarget(lines.back(), "fired", nine),
             qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.size() <= 3, qPrintable(lines.join(u'\n')));

    // Two hours back, out of the window: within a tick the rule stops at 07:00.
    since.restart();
    setClock(QStringLiteral("2024-01-01 07:00:00"));
    lines = readUntil(probe, QStringLiteral("closed"), 5000);
    const qint64 backMs = since.elapsed();
    const QDateTime seven(QDate(2024, 1, 1), QTime(7, 0));
    QVERIFY2(!lines.isEmpty() && NearTarget(lines.back(), "closed", seven),
             qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.size() <= 3, qPrintable(lines.join(u'\n')));

    qInfo("the tick noticed the jump forward after %lld ms and back after %lld ms", forwardMs,
          backMs);
    probe.terminate();
    QVERIFY(probe.waitForFinished(5000));
}

void RealClockJumpTest::setClockUtc(const QDateTime& utc) {
    setClock(QString::number(utc.toSecsSinceEpoch()));
}

void RealClockJumpTest::startProbe(QProcess& probe, const QString& window, const QString& tz,
                                   bool epochSeconds) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QLatin1String(FakeTimeLib));
    env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"),
               dir_.filePath(QStringLiteral("faketime")));
    if (epochSeconds) env.insert(QStringLiteral("FAKETIME_FMT"), QStringLiteral("%s"));
    env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("TZ"), tz);
    // An instrumented probe (the sanitizer build) must accept the preloaded library.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(ZORELIK_BUILD_DIR "/tests/programs/zorelik_tick_probe"), {window});
    QVERIFY(probe.waitForStarted());
}

void RealClockJumpTest::startBerlinProbe(QProcess& probe, const QString& window,
                                         const QDateTime& utc) {
    setClockUtc(utc);
    startProbe(probe, window, QStringLiteral("Europe/Berlin"), true);
}

// The fake clock restarts on a whole second at about the moment the tick runs, so a tick may
// read a second's last millisecond or the next one's first: the checks below allow a second.

// 2024-03-31 in Berlin: 02:00 CET is followed by 03:00 CEST. The real tick runs through the
// change; a window that lies wholly in the skipped hour fires right after it and stops a
// second later.
void RealClockJumpTest::springSkippedWindowFiresAfterTheChange() {
    if (!QFile::exists(QLatin1String(FakeTimeLib))) QSKIP("libfaketime is not installed");
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"))) {
        QSKIP("no time-zone data");
    }
    QProcess probe;
    startBerlinProbe(probe, QStringLiteral("0215-0245"),
                     QDateTime(QDate(2024, 3, 31), QTime(0, 59, 55), Qt::UTC));  // 01:59:55
    QStringList lines = readUntil(probe, QStringLiteral("fired"), 15000);
    QVERIFY2(!lines.isEmpty() && NearTime(lines.back(), "fired", QTime(3, 0)),
             qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.filter(QStringLiteral("T02:")).isEmpty(), qPrintable(lines.join(u'\n')));
    lines = readUntil(probe, QStringLiteral("closed"), 5000);
    QVERIFY2(!lines.isEmpty() && NearTime(lines.back(), "closed", QTime(3, 0, 1)),
             qPrintable(lines.join(u'\n')));
    lines = readUntil(probe, QStringLiteral("tick 2024-03-31T03:00:05"), 5000);
    QVERIFY2(lines.filter(QStringLiteral("fired")).isEmpty(), qPrintable(lines.join(u'\n')));
    probe.terminate();
    QVERIFY(probe.waitForFinished(5000));
}

// 2024-10-27 in Berlin: 03:00 CEST is followed by 02:00 CET. A window 02:15-02:16 fires in
// the first pass, and stops; the wall clock is then moved on to just before the second pass,
// which goes by without a firing. Set back by hand, the clock passes 02:15 a third time, and
// that is a new rising edge.
void RealClockJumpTest::autumnRepeatedHourFiresOnce() {
    if (!QFile::exists(QLatin1String(FakeTimeLib))) QSKIP("libfaketime is not installed");
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"))) {
        QSKIP("no time-zone data");
    }
    const QDateTime firstPass(QDate(2024, 10, 27), QTime(0, 14, 57), Qt::UTC);  // 02:14:57 CEST
    const QDateTime secondPass = firstPass.addSecs(3600);                       // 02:14:57 CET
    QProcess probe;
    startBerlinProbe(probe, QStringLiteral("0215-0216"), firstPass);
    QStringList lines = readUntil(probe, QStringLiteral("fired"), 15000);
    QVERIFY2(!lines.isEmpty() && NearTime(lines.back(), "fired", QTime(2, 15)),
             qPrintable(lines.join(u'\n')));
    // On, by hand and within the hour, to the window's end.
    setClockUtc(firstPass.addSecs(60));  // 02:15:57 CEST
    lines = readUntil(probe, QStringLiteral("closed"), 10000);
    QVERIFY2(!lines.isEmpty() && NearTime(lines.back(), "closed", QTime(2, 16, 1)),
             qPrintable(lines.join(u'\n')));

    // Through the change: the clock runs on, from just before the second pass.
    setClockUtc(secondPass);
    lines = readUntil(probe, QStringLiteral("tick 2024-10-27T02:14:5"), 10000);
    const QString day = QStringLiteral("2024-10-27");
    const QTime past(2, 15, 5);
    lines += readUntil(
        probe, [&](const QString& line) { return TickFrom(line, day, past); }, 10000);
    QVERIFY2(!lines.isEmpty() && TickFrom(lines.back(), day, past), qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.filter(QStringLiteral("fired")).isEmpty(), qPrintable(lines.join(u'\n')));

    // The user sets the clock back a few seconds: 02:15 comes again, and fires.
    setClockUtc(secondPass.addSecs(-1));
    lines = readUntil(probe, QStringLiteral("fired"), 10000);
    QVERIFY2(!lines.isEmpty() && NearTime(lines.back(), "fired", QTime(2, 15)),
             qPrintable(lines.join(u'\n')));
    probe.terminate();
    QVERIFY(probe.waitForFinished(5000));
}

// The zone's file replaced under the running tick, as timedatectl set-timezone and a tzdata
// update replace it: the zone is read again at once (no look at the file on every tick), the
// next ticks read the new zone's wall clock, and a rule fires at that zone's local time.
void RealClockJumpTest::zoneChangeIsFollowed() {
    if (!QFile::exists(QLatin1String(FakeTimeLib))) QSKIP("libfaketime is not installed");
    const QString zones = QStringLiteral("/usr/share/zoneinfo/");
    if (!QFile::exists(zones + QStringLiteral("UTC")) ||
        !QFile::exists(zones + QStringLiteral("Asia/Tokyo")))
        QSKIP("no time-zone data");
    const QString zone = dir_.filePath(QStringLiteral("localtime"));
    QFile::remove(zone);
    QVERIFY(QFile::copy(zones + QStringLiteral("UTC"), zone));
    // 08:59:40 UTC is 17:59:40 in Tokyo (nine hours east, no daylight saving).
    setClockUtc(QDateTime(QDate(2024, 1, 1), QTime(8, 59, 40), Qt::UTC));
    QProcess probe;
    startProbe(probe, QStringLiteral("1800-1801"), u':' + zone, true);
    QStringList lines = readUntil(probe, QStringLiteral("tick 2024-01-01T08:59:4"), 5000);
    QVERIFY2(!lines.isEmpty() && lines.back().startsWith(u"tick 2024-01-01T08:59:4"),
             qPrintable(lines.join(u'\n')));

    const QString next = dir_.filePath(QStringLiteral("localtime.new"));
    QFile::remove(next);
    QVERIFY(QFile::copy(zones + QStringLiteral("Asia/Tokyo"), next));
    QCOMPARE(::rename(QFile::encodeName(next).constData(), QFile::encodeName(zone).constData()), 0);
    lines = readUntil(probe, QStringLiteral("zone"), 5000);
    QVERIFY2(!lines.isEmpty() && lines.back().startsWith(u"zone 2024-01-01T17:59:"),
             qPrintable(lines.join(u'\n')));
    lines = readUntil(probe, QStringLiteral("fired"), 25000);
    QVERIFY2(!lines.isEmpty() && NearTime(lines.back(), "fired", QTime(18, 0)),
             qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.filter(QStringLiteral("T08:")).isEmpty(), qPrintable(lines.join(u'\n')));
    probe.terminate();
    QVERIFY(probe.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(RealClockJumpTest)
#include "tst_RealClockJump.moc"
