// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/Profile.h"
#include "rules/RuleText.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

using namespace zorelik;

// A process that saves in a loop is killed at random moments; every time, the file on disk
// must be one of the two complete versions it was writing, never a torn mixture.
class CrashSafetyTest : public QObject {
    Q_OBJECT
  private slots:
    void killedSaverLeavesCompleteFile();
};

static ProfileFile version(QChar fill) {
    ProfileFile f;
    f.write(u"Main", u"RingOnEvent", QStringLiteral("1"));
    f.write(u"Scheduler", u"RightsAmount", QStringLiteral("21"));
    for (int i = 1; i <= 21; ++i)
        f.write(u"Scheduler", QStringLiteral("Right%1").arg(i),
                NewRuleText(i) + QStringLiteral("/bin/") + QString(160, fill));
    return f;
}

void CrashSafetyTest::killedSaverLeavesCompleteFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zorelik.INI"));
    const ProfileFile a = version(u'a'), b = version(u'б');
    QVERIFY(a.save(path));

    const int rounds = 1000;
    int torn = 0;
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (unsigned n = 0;; ++n) (n % 2 ? b : a).save(path);
        }
        ::usleep(QRandomGenerator::global()->bounded(200u, 4000u));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (bytes != a.bytes() && bytes != b.bytes()) ++torn;
    }
    QCOMPARE(torn, 0);
}

QTEST_APPLESS_MAIN(CrashSafetyTest)
#include "tst_CrashSafety.moc"
