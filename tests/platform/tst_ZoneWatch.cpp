// SPDX-License-Identifier: GPL-3.0-or-later
// The local time zone read once and read again when its file changes: after the change the
// clock reads the new zone's local time, and a rule holds at the local time of that zone.
#include "platform/linux/ZoneWatch.h"
#include "scheduler/Evaluation.h"

#include <unistd.h>
#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace zorelik;

namespace {

const QString Zones = QStringLiteral("/usr/share/zoneinfo/");

long OffsetNow() {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

// The zone to change to: nine hours east of UTC, or three (neither keeps daylight saving),
// whichever is not near its midnight now, so that a window of the next minutes there does not
// cross it.
struct Zone {
    const char* name;
    long offset;
};
Zone TargetZone() {
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    for (const Zone z : {Zone{"Asia/Tokyo", 9 * 3600}, Zone{"Europe/Moscow", 3 * 3600}}) {
        const QTime from = utc.addSecs(z.offset).time();
        if (from.addSecs(240) > from) return z;
    }
    return {"Asia/Tokyo", 9 * 3600};  // not reached: their midnights are six hours apart
}

// A rule whose window is the next few minutes of that zone's wall clock: it holds there and
// not in UTC.
QString RuleInZone(const Zone& z) {
    const QTime from = QDateTime::currentDateTimeUtc().addSecs(z.offset).time();
    return QStringLiteral("Z,T,%1-%2,0:1111111,0,0,1:/bin/true")
        .arg(from.toString(u"hhmm"), from.addSecs(180).toString(u"hhmm"));
}

}  // namespace

class ZoneWatchTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        if (!QFile::exists(Zones + QStringLiteral("UTC")) ||
            !QFile::exists(Zones + QStringLiteral("Asia/Tokyo")) ||
            !QFile::exists(Zones + QStringLiteral("Europe/Moscow")))
            QSKIP("the zone files of tzdata are not installed");
    }

    void followsTheZoneFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("a new file renamed over it (a tzdata update)") << "rename";
        QTest::newRow("its link set anew (timedatectl set-timezone)") << "link";
        QTest::newRow("written in place") << "write";
    }
    void followsTheZoneFile() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString zone = dir.filePath(u"localtime"_qs);
        if (how == u"link") {
            QVERIFY(QFile::link(Zones + QStringLiteral("UTC"), zone));
        } else {
            QVERIFY(QFile::copy(Zones + QStringLiteral("UTC"), zone));
            QFile(zone).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", ":" + QFile::encodeName(zone));
        tzset();
        QCOMPARE(OffsetNow(), 0L);
        const Zone target = TargetZone();
        const QString rule = RuleInZone(target);

        ZoneWatch watch;
        QCOMPARE(watch.file(), zone);
        QVERIFY(watch.watching());
        QSignalSpy changed(&watch, &ZoneWatch::changed);
        QVERIFY(!Evaluation::HoldsAt(rule, QDateTime::currentDateTime()));

        const QString newZone = Zones + QLatin1String(target.name);
        if (how == u"rename") {
            const QString next = dir.filePath(u"localtime.new"_qs);
            QVERIFY(QFile::copy(newZone, next));
            QCOMPARE(::rename(QFile::encodeName(next), QFile::encodeName(zone)), 0);
        } else if (how == u"link") {
            const QString next = dir.filePath(u"localtime.new"_qs);
            QVERIFY(QFile::link(newZone, next));
            QCOMPARE(::rename(QFile::encodeName(next), QFile::encodeName(zone)), 0);
        } else {
            QFile in(newZone), out(zone);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(in.readAll());
        }
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, 3000);
        // The C library's own reading and Qt's are both in the new zone, and the rule holds
        // at that zone's local time.
        QCOMPARE(OffsetNow(), target.offset);
        QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), int(target.offset));
        QVERIFY(Evaluation::HoldsAt(rule, QDateTime::currentDateTime()));

        // And again: the watch goes on after a change.
        changed.clear();
        const QString back = dir.filePath(u"localtime.back"_qs);
        QVERIFY(QFile::copy(Zones + QStringLiteral("UTC"), back));
        QCOMPARE(::rename(QFile::encodeName(back), QFile::encodeName(zone)), 0);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, 3000);
        QCOMPARE(OffsetNow(), 0L);
        QVERIFY(!Evaluation::HoldsAt(rule, QDateTime::currentDateTime()));

        if (before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
        tzset();
    }

    // An unset TZ names the default zone's file for this process, and the programs it starts
    // get the environment as it was.
    void unsetZoneNamesTheDefaultFile() {
        const QByteArray before = qgetenv("TZ");
        const bool had = qEnvironmentVariableIsSet("TZ");
        qunsetenv("TZ");
        ZoneWatch::NameZoneFile();
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        ZoneWatch watch;
        QCOMPARE(watch.file(), u"/etc/localtime"_qs);
        const std::vector<char*> env = ZoneWatch::ChildEnvironment();
        QVERIFY(env.back() == nullptr);
        bool path = false;
        for (char* e : env) {
            if (!e) break;
            QVERIFY2(std::strncmp(e, "TZ=", 3) != 0, e);
            path = path || std::strncmp(e, "PATH=", 5) == 0;
        }
        QCOMPARE(path, qEnvironmentVariableIsSet("PATH"));
        if (had)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        tzset();
    }
};

QTEST_GUILESS_MAIN(ZoneWatchTest)
#include "tst_ZoneWatch.moc"
