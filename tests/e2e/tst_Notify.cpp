// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's notifications on a desk with a notification server (dunst on X): what a
// firing leaves, and its two buttons, pressed through the server's own menu; on a desk with
// none, the program fires as before and says so once.
#include "support/ShellDesktop.h"
#include "support/SinkRecording.h"

#include <sndfile.h>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTime>
#include <QtTest>

using namespace zorelik::test;

namespace {

const QString Title = QStringLiteral("Зорелик v.1.03");

// One notification as dunst showed it (the desk's log).
struct Shown {
    QString id, app, summary, body, urgency;
};

QList<Shown> ShownNotifications() {
    QFile f(qEnvironmentVariable("DESKTOP_RUN") + QStringLiteral("/notify-shown.log"));
    QList<Shown> all;
    if (!f.open(QIODevice::ReadOnly)) return all;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QStringList p = QString::fromUtf8(line).split(u'|');
        if (p.size() < 5) continue;
        QString body = p.mid(3, p.size() - 4).join(u'|');
        all << Shown{p[0], p[1], p[2], body.replace(QStringLiteral("\\n"), QStringLiteral("\n")),
                     p.last()};
    }
    return all;
}

// Picks, in dunst's context menu of the shown notifications, the first entry whose line
// holds `pick` (the menu's lines read "#label (summary) [id,key]").
bool PressInMenu(const QString& pick) {
    QFile f(qEnvironmentVariable("DESKTOP_RUN") + QStringLiteral("/notify-pick"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(pick.toUtf8() + '\n');
    f.close();
    return QProcess::execute(QStringLiteral("dunstctl"), {QStringLiteral("context")}) == 0;
}

// The settings file is windows-1251 text.
QByteArray Cp1251(const QString& text) {
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

bool HasServer() {
    return !qEnvironmentVariableIsEmpty("DESKTOP_NOTIFY_PID");
}

void WaitOutLastMinute() {
    // No window holds after 23:59:00, the latest end there is.
    while (QTime::currentTime() >= QTime(23, 59)) QTest::qWait(500);
}

}  // namespace

class NotifyTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { program = std::make_unique<Program>(); }
    void cleanup() { program.reset(); }

    // A repeating rule rings: its notice tells what, "Отключить звонок" in it silences the
    // ring at once and ends the repetition, which the notice then says; the action follows.
    void switchOffFromTheNotification() {
        if (!HasServer()) QSKIP("needs the desk with a notification server");
        const QString dir = program->folder();
        const QString ring = dir + QStringLiteral("/ring.wav");
        QVERIFY(writeSound(ring, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, {{1000, 8000}}));
        const QString fired = dir + QStringLiteral("/fired");
        WaitOutLastMinute();
        program->writeSettings(
            "[Main]\r\nRingOnEvent=0\r\n[Scheduler]\r\nRightsAmount=1\r\n"
            "Right1=" +
            Cp1251(QStringLiteral("Будильник")) + ",T,0000-2359,0:1111111,1:" +
            QFile::encodeName(ring) + ",1:3;1,1:/bin/touch " + QFile::encodeName(fired) + "\r\n");
        const QString wav = dir + QStringLiteral("/heard.wav");
        {
            SinkRecorder recorder(wav);
            QVERIFY(recorder.started());
            QProcess& p = program->start({}, true);
            QTRY_VERIFY_WITH_TIMEOUT(!ShownNotifications().isEmpty(), 10000);
            const Shown first = ShownNotifications().first();
            QCOMPARE(first.app, QStringLiteral("Зорелик"));
            QCOMPARE(first.summary, QStringLiteral("Будильник"));
            QCOMPARE(first.body, QStringLiteral("00:00–23:59, ежедневно\nЗапуск: /bin/touch %1\n"
                                                "Звонок повторится ещё 2 раз(а), через 1 мин.")
                                     .arg(fired));
            QCOMPARE(first.urgency, QStringLiteral("CRITICAL"));
            QTest::qWait(1500);
            QVERIFY(!QFile::exists(fired));  // still ringing: the action comes after
            QVERIFY(PressInMenu(QStringLiteral(",switch-off]")));
            // The action runs once the ring is silenced, and the notice says no more rings.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 3000);
            QTRY_COMPARE_WITH_TIMEOUT(ShownNotifications().size(), qsizetype(2), 3000);
            const Shown after = ShownNotifications().last();
            QCOMPARE(after.id, first.id);  // the same notification, replaced
            QVERIFY2(after.body.endsWith(QStringLiteral("Повтор звонка отключён")),
                     qPrintable(after.body));
            QTest::qWait(500);
            recorder.stop();
            QVERIFY(!QString::fromUtf8(p.readAllStandardError())
                         .contains(QStringLiteral("no notification server")));
        }
        const QVector<ToneRun> runs = toneRuns(wav);
        qInfo().noquote() << "heard:" << describe(runs);
        double heardMs = 0;
        for (const ToneRun& r : runs)
            if (r.frequencyHz > 900 && r.frequencyHz < 1100) heardMs += r.lengthMs;
        QVERIFY2(heardMs > 800 && heardMs < 4500, qPrintable(describe(runs)));
    }

    // "Открыть" in the notice of a firing from the tray brings the window up in front, and so
    // does a click on the notice (dunst's "default" action).
    void openFromTheNotification_data() {
        QTest::addColumn<QString>("pick");
        QTest::newRow("the button") << QStringLiteral(",open]");
        QTest::newRow("a click on the notice") << QStringLiteral(",default]");
    }
    void openFromTheNotification() {
        if (!HasServer()) QSKIP("needs the desk with a notification server");
        QFETCH(QString, pick);
        const QString fired = program->folder() + QStringLiteral("/fired");
        WaitOutLastMinute();
        program->writeSettings(
            "[Main]\r\nRingOnEvent=0\r\n[Scheduler]\r\nRightsAmount=1\r\n"
            "Right1=" +
            Cp1251(QStringLiteral("Открой")) + ",T,0000-2359,0:1111111,0,0,1:/bin/touch " +
            QFile::encodeName(fired) + "\r\n");
        const qsizetype before = ShownNotifications().size();
        program->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ShownNotifications().size(), before + 1, 5000);
        QCOMPARE(ShownNotifications().last().summary, QStringLiteral("Открой"));
        // The firing came from the tray and went back there.
        const xcb_window_t main = desk.mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!desk.viewable(main), 5000);
        QVERIFY(PressInMenu(pick));
        QTRY_VERIFY_WITH_TIMEOUT(desk.viewable(main), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(desk.activeWindow(), main, 5000);
        QProcess::execute(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
    }

    // With no notification server the firing is what it was, and stderr says so once.
    void noServerFiresAsBefore() {
        if (HasServer()) QSKIP("needs a desk without a notification server");
        const QString fired = program->folder() + QStringLiteral("/fired");
        WaitOutLastMinute();
        program->writeSettings(
            "[Main]\r\nRingOnEvent=0\r\n[Scheduler]\r\nRightsAmount=2\r\n"
            "Right1=A,T,0000-2359,0:1111111,0,0,1:/bin/touch " +
            QFile::encodeName(fired) + "\r\nRight2=B,T,0000-2359,0:1111111,0,0,1:/bin/touch " +
            QFile::encodeName(fired) + "2\r\n");
        QProcess& p = program->start({}, true);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired) && QFile::exists(fired + "2"), 10000);
        QTest::qWait(500);
        p.terminate();
        QVERIFY(p.waitForFinished(5000));
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(errors.count(QStringLiteral("zorelik: no notification server")), 1);
    }

  private:
    ShellDesktop desk;
    std::unique_ptr<Program> program;
};

QTEST_MAIN(NotifyTest)
#include "tst_Notify.moc"
