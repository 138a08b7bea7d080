// SPDX-License-Identifier: GPL-3.0-or-later
// The notifications adapter against a real server (dunst on the test desk): nothing leaves
// before the event loop runs, replacing and closing, markup escaped where the server reads
// it, buttons and the click reported with our keys.
#include "platform/linux/DesktopNotifications.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace zorelik;

namespace {

// Reads the whole log afresh on each call, so it can be polled. A log that cannot be opened counts
// as empty. Empty parts are dropped, so the newline ending the file adds no entry and last() is
// the newest line.
QStringList ShownLines() {
    QFile f(qEnvironmentVariable("DESKTOP_RUN") + QStringLiteral("/notify-shown.log"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Asks the server itself for the count, not the adapter. waitForFinished blocks without running
// this thread's event loop, so calling this cannot by itself let a queued notification go out;
// postAndReplaceAtOnce depends on that.
int Displayed() {
    QProcess p;
    p.start(QStringLiteral("dunstctl"), {QStringLiteral("count"), QStringLiteral("displayed")});
    p.waitForFinished(5000);
    return p.readAllStandardOutput().trimmed().toInt();
}

bool Pick(const QString& pick) {
    QFile f(qEnvironmentVariable("DESKTOP_RUN") + QStringLiteral("/notify-pick"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(pick.toUtf8() + '\n');
    // Closing flushes the choice to disk, so it is there before the context command is run.
    f.close();
    // A tool that cannot start or crashes gives a negative code, so it fails here just like a
    // non-zero exit.
    return QProcess::execute(QStringLiteral("dunstctl"), {QStringLiteral("context")}) == 0;
}

Notifications::Notice Notice(const QString& summary, const QString& body) {
    Notifications::Notice n;
    n.summary = summary;
    n.body = body;
    n.critical = true;
    n.actions = {{QStringLiteral("one"), QStringLiteral("Первая")},
                 {QStringLiteral("two"), QStringLiteral("Вторая")}};
    // The click shares the second button's key, so a click on the notification has to come back as
    // "two".
    n.clickKey = QStringLiteral("two");
    return n;
}

}  // namespace

class DesktopNotificationsTest : public QObject {
    Q_OBJECT
  private slots:
    // The server and its log outlive a single test. Closing everything and waiting for 0 lets each
    // test count from nothing, but the log keeps its old lines.
    void init() {
        if (qEnvironmentVariableIsEmpty("DESKTOP_NOTIFY_PID"))
            QSKIP("needs the desk with a notification server");
        QProcess::execute(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
        QTRY_COMPARE(Displayed(), 0);
    }

    void capabilitiesAreRead() {
        DesktopNotifications n(QStringLiteral("Тест"), QStringLiteral("zorelik"));
        QSignalSpy known(&n, &DesktopNotifications::capabilitiesChanged);
        // Capabilities are known only after the signal, which needs a running event loop, so the
        // spy is set up before the wait.
        QVERIFY(known.wait(5000));
        QVERIFY(n.capabilities().contains(QStringLiteral("actions")));
        QVERIFY(n.showsActions());
    }

    // A post and its replacement made before the server answered the first are one
    // notification; the request leaves only from the event loop.
    void postAndReplaceAtOnce() {
        DesktopNotifications n(QStringLiteral("Тест"), QStringLiteral("zorelik"));
        QSignalSpy known(&n, &DesktopNotifications::capabilitiesChanged);
        QVERIFY(known.wait(5000));
        // Earlier tests may have left lines in the log, so growth is measured from here.
        const qsizetype before = ShownLines().size();
        const auto h = n.post(Notice(QStringLiteral("S"), QStringLiteral("first")));
        QVERIFY(h != 0);
        QCOMPARE(n.post(Notice(QStringLiteral("S"), QStringLiteral("second")), h), h);
        QCOMPARE(Displayed(), 0);  // nothing has left yet
        // A fixed wait, not a poll for 1: it runs the event loop and leaves time for a wrongly
        // separate second notification to show up and make the count 2.
        QTest::qWait(300);
        QCOMPARE(Displayed(), 1);
        QTRY_VERIFY(ShownLines().size() >= before + 1);
        QVERIFY(ShownLines().last().contains(QStringLiteral("|second|CRITICAL")));
        // Posted without a handle, so it must get a new one and stand beside the first: the count
        // goes 1 to 2, and closing h brings it back to 1.
        const auto other = n.post(Notice(QStringLiteral("T"), QStringLiteral("other")));
        QVERIFY(other != h);
        QTRY_COMPARE(Displayed(), 2);
        n.close(h);
        QTRY_COMPARE(Displayed(), 1);
        // A closed one posted again under its handle shows anew.
        n.post(Notice(QStringLiteral("S"), QStringLiteral("again")), h);
        QTRY_COMPARE(Displayed(), 2);
    }

    void markupIsEscaped() {
        DesktopNotifications n(QStringLiteral("Тест"), QStringLiteral("zorelik"));
        QSignalSpy known(&n, &DesktopNotifications::capabilitiesChanged);
        QVERIFY(known.wait(5000));
        QVERIFY(n.capabilities().contains(QStringLiteral("body-markup")));
        n.post(Notice(QStringLiteral("S"), QStringLiteral("a <b>x</b> & y")));
        QTRY_VERIFY(!ShownLines().isEmpty() && ShownLines().last().contains(QStringLiteral(
                                                   "|a &lt;b&gt;x&lt;/b&gt; &amp; y|")));
    }

    // The second row is the translated case: the server names the click "default", and the adapter
    // must turn that into the notice's clickKey, "two". The button's key "one" passes unchanged.
    void actionsComeBackWithOurKeys_data() {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("key");
        QTest::newRow("a button") << QStringLiteral(",one]") << QStringLiteral("one");
        QTest::newRow("the click") << QStringLiteral(",default]") << QStringLiteral("two");
    }
    void actionsComeBackWithOurKeys() {
        QFETCH(QString, pick);
        QFETCH(QString, key);
        DesktopNotifications n(QStringLiteral("Тест"), QStringLiteral("zorelik"));
        QSignalSpy known(&n, &DesktopNotifications::capabilitiesChanged);
        QVERIFY(known.wait(5000));
        QList<QPair<unsigned, QString>> got;
        n.onAction = [&](Notifications::Handle h, const QString& k, const QString&) {
            got << qMakePair(h, k);
        };
        const auto h = n.post(Notice(QStringLiteral("S"), QStringLiteral("b")));
        // The notification must be on screen before the pick, since the context command works on
        // what is displayed.
        QTRY_COMPARE(Displayed(), 1);
        QVERIFY(Pick(pick));
        QTRY_COMPARE(got.size(), qsizetype(1));
        QCOMPARE(got[0].first, h);
        QCOMPARE(got[0].second, key);
    }
};

QTEST_GUILESS_MAIN(DesktopNotificationsTest)
#include "tst_DesktopNotifications.moc"
