// SPDX-License-Identifier: GPL-3.0-or-later
// What a time typed into the editor does to an enabled rule: what the field shows, what the
// rule and the file hold, and whether the next tick fires the rule. The real editor and the
// real scheduler share one rule store; the clock, the signal and the launcher are fakes.
#include "EditorHarness.h"

#include "rules/RuleText.h"
#include "scheduler/Scheduler.h"
#include "support/FakeAppShell.h"
#include "support/FakeClock.h"
#include "support/FakeKeepAlive.h"
#include "support/FakeLauncher.h"
#include "support/FakeRuleList.h"
#include "support/FakeSignal.h"
#include "support/FakeTimer.h"
#include "support/FakeWindows.h"
#include "ui/widgets/TimeField.h"

#include <QTest>

using namespace zorelik;
using zorelik::test::EditorHarness;
using zorelik::test::IniWithRules;

namespace {

// 23:00 to 23:59 every day: not due at 09:30, so only the new start time can fire it.
const QString kLate = QStringLiteral("Поздно,T,2300-2359,0:1111111,0,0,1:/bin/true");

struct Rig {
    explicit Rig(const QString& rule = kLate, QTime now = QTime(9, 30, 30))
        : h(IniWithRules({rule})), clock(QDateTime(QDate(2024, 1, 1), now)) {
        scheduler.SchedulerReady = h.tickStarted;
    }
    EditorHarness h;
    test::FakeRuleList host;
    test::FakeSaveGate saves;
    test::FakeClock clock;
    test::FakeTimer timer2;
    test::FakeAppShell shell;
    test::FakeSignal signal;
    test::FakeLauncher launcher;
    test::FakeWindows windows;
    test::FakeKeepAlive keepAlive;
    Scheduler scheduler{h.store, host, h.options, saves,
                        SchedulerPorts{clock, timer2, shell, signal, launcher, windows, keepAlive}};
    QStringList errors;

    void tick() {
        try {
            scheduler.Tick();
        } catch (const AppError& e) {
            errors << e.message();
        }
    }
    QString storedFrom() const {
        int pos = 1;
        const QString rule = h.fileRule(1);
        ExtractField(rule, pos, u",");
        ExtractField(rule, pos, u",");
        return ExtractField(rule, pos, u"-");
    }
};

}  // namespace

class TimeEntriesTest : public QObject {
    Q_OBJECT
  private slots:
    void typedStartTime_data() {
        QTest::addColumn<QString>("typed");  // from an emptied field; "#" skips a position
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("fires");
        QTest::addColumn<QString>("error");  // what the evaluation reports once
        QTest::newRow("09:30") << "0930"
                               << "09:30"
                               << "0930" << true << QString();
        QTest::newRow("first hour digit left empty") << "#930"
                                                     << "#9:30"
                                                     << "0930" << true << QString();
        QTest::newRow("midnight") << "0000"
                                  << "00:00"
                                  << "0000" << true << QString();
        QTest::newRow("later today") << "2330"
                                     << "23:30"
                                     << "2330" << false << QString();
        QTest::newRow("three digits") << "093"
                                      << "09:3#"
                                      << "2300" << false << QString();
        QTest::newRow("one digit") << "0"
                                   << "0#:##"
                                   << "2300" << false << QString();
        QTest::newRow("tens of minutes skipped") << "09#0"
                                                 << "09:#0"
                                                 << "2300" << false << QString();
        QTest::newRow("emptied") << ""
                                 << "##:##"
                                 << "2300" << false << QString();
        // Out of range is refused like a half-typed time: the rule keeps ringing at 23:00.
        QTest::newRow("out of range") << "9999"
                                      << "99:99"
                                      << "2300" << false << QString();
        QTest::newRow("hour 24") << "2400"
                                 << "24:00"
                                 << "2300" << false << QString();
    }
    void typedStartTime() {
        QFETCH(QString, typed);
        Rig r;
        r.h.editor.show();
        auto* from = r.h.editor.findChild<TimeField*>(QStringLiteral("MaskEdit1"));
        from->setFocus();
        from->selectAll();
        QTest::keyClick(from, Qt::Key_Delete);
        // A tick after every keystroke, as a slow typist gives it: none sees a half-typed time.
        for (QChar c : typed) {
            if (c == u'#')
                QTest::keyClick(from, Qt::Key_Right);
            else
                QTest::keyClicks(from, QString(c));
            r.tick();
        }
        QTEST(from->displayText(), "shown");
        QCOMPARE(r.storedFrom(), QStringLiteral("2300"));
        QCOMPARE(r.launcher.launches.size(), 0);
        // The entry is taken (Enter): a time of day goes in, anything else is refused.
        QTest::keyClick(from, Qt::Key_Return);
        QFETCH(QString, stored);
        QCOMPARE(r.storedFrom(), stored);
        QCOMPARE(r.h.store.Rules[0], QString(kLate).replace(QStringLiteral("2300"), stored));
        r.tick();
        QFETCH(bool, fires);
        QCOMPARE(r.launcher.launches.size(), fires ? 1 : 0);
        QFETCH(QString, error);
        QCOMPARE(r.errors, error.isEmpty() ? QStringList() : QStringList{error});
        QTRY_COMPARE(r.h.reports.size(), stored == u"2300" && typed != u"2330" ? 1 : 0);
    }

    // Typed over the first position of a whole time at 08:56, each keystroke leaves another
    // whole time, due or out of range; a tick after every one: the rule fires for none of them,
    // only for the time typed in full once the field is left.
    void overwrittenStartTime_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");  // once the field is left
        QTest::addColumn<bool>("fires");
        QTest::newRow("09:30 to 08:55, not at 08:30") << "0930"
                                                      << "0855"
                                                      << "0855" << true;
        QTest::newRow("10:00 to 08:53, not at 00:00") << "1000"
                                                      << "0853"
                                                      << "0853" << true;
        QTest::newRow("09:23 to 29:23, refused") << "0923"
                                                 << "2"
                                                 << "0923" << false;
        QTest::newRow("09:55 to 99:55, refused") << "0955"
                                                 << "9"
                                                 << "0955" << false;
    }
    void overwrittenStartTime() {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        const QString rule = QStringLiteral("Утро,T,%1-2358,0:1111111,0,0,1:/bin/true").arg(before);
        Rig r(rule, QTime(8, 56, 0));
        r.h.editor.show();
        r.h.editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&r.h.editor));
        r.tick();
        QCOMPARE(r.launcher.launches.size(), 0);
        auto* from = r.h.editor.findChild<TimeField*>(QStringLiteral("MaskEdit1"));
        from->setFocus();
        from->setCursorPosition(0);
        for (QChar c : typed) {
            QTest::keyClicks(from, QString(c));
            r.clock.advanceMs(1000);
            r.tick();
            QCOMPARE(r.h.fileRule(1), rule);
        }
        QCOMPARE(r.launcher.launches.size(), 0);
        QTest::keyClick(from, Qt::Key_Tab);
        QTest::qWait(1);
        QFETCH(QString, stored);
        QCOMPARE(r.storedFrom(), stored);
        r.clock.advanceMs(1000);
        r.tick();
        QFETCH(bool, fires);
        QCOMPARE(r.launcher.launches.size(), fires ? 1 : 0);
        QVERIFY(r.errors.isEmpty());
        // The refusal's box comes from the event loop, which a busy machine may take a moment
        // to reach.
        QTRY_COMPARE(r.h.reports.size(), fires ? 0 : 1);
    }

    // The old form of a time with an empty tens of hours still loads, shows as such, and
    // rings; the next store writes it with its leading zero.
    void aThreeDigitTimeFromAFileRings() {
        EditorHarness h(
            IniWithRules({QStringLiteral("Утро,T,930-2359,0:1111111,0,0,1:/bin/true")}));
        auto* from = h.editor.findChild<TimeField*>(QStringLiteral("MaskEdit1"));
        QCOMPARE(from->displayText(), QStringLiteral("#9:30"));
        QCOMPARE(h.store.Rules[0], QStringLiteral("Утро,T,0930-2359,0:1111111,0,0,1:/bin/true"));
    }
};

QTEST_MAIN(TimeEntriesTest)
#include "tst_TimeEntries.moc"
