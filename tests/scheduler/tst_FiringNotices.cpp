// SPDX-License-Identifier: GPL-3.0-or-later
// The notification each firing leaves: its text, one per rule, replaced by the rule's
// repetitions, and its two buttons.
#include "scheduler/FiringNotices.h"
#include "support/FakeNotifications.h"
#include "support/PortRig.h"

#include <QTest>

using namespace zorelik;
using namespace zorelik::test;

namespace {

using Handle = Notifications::Handle;

// The scheduler and its notices, the buttons wired as the program wires them.
struct NoticeRig : SchedulerRig {
    // The server stands before the notices because they are constructed from it, and members are
    // built in the order they are declared and destroyed in reverse.
    FakeNotifications server;
    FiringNotices notices{server};
    int opened = 0;
    QList<int> switchOffs;

    // A button press goes from the server to the notices, which turn the notice into a rule number
    // and call onSwitchOff. The number is noted first and then passed to the scheduler, so a test
    // can check both which rule was meant and what came of it. The lambdas hold this, so a rig has
    // to stay where it was built.
    NoticeRig() {
        scheduler.setNotices(&notices);
        notices.onSwitchOff = [this](int rule) {
            switchOffs << rule;
            scheduler.SwitchOffRingingOf(rule);
        };
        notices.onOpen = [this](const QString&) { ++opened; };
    }
    // Needs at least one post, as last() on an empty list is not allowed. The notice is returned
    // as a copy and stays as it is when later posts arrive.
    Notifications::Notice last() const { return server.posts.last().notice; }
};

// Repeating("r", "3") gives "r,T,0800-0900,0:1111111,1:r.wav,1:3;10,1:", which is three rings in
// all, ten minutes apart. The action is left empty and starts nothing, but it stands at the end,
// so a test can append a command line to it.
QString Repeating(const QString& name, const QString& times, const QString& window = "0800-0900") {
    return QStringLiteral("%1,T,%2,0:1111111,1:%1.wav,1:%3;10,1:").arg(name, window, times);
}

// The keys come back in the order of the buttons, so a comparison with a list also checks which
// button stands first.
QStringList Keys(const Notifications::Notice& n) {
    QStringList keys;
    for (const auto& a : n.actions) keys << a.key;
    return keys;
}

}  // namespace

// Time passes in these tests through calls: tickAt() sets the moment for a tick, and timer2.fire()
// stands for the end of a repeat interval.
class FiringNoticesTest : public QObject {
    Q_OBJECT
  private slots:
    void text_data();
    void text();
    void postedBeforeTheSignalEnds();
    void repetitionsReplaceTheirRulesNotice();
    void anotherRuleGetsItsOwn();
    void switchOffFromTheNotice();
    void switchOffWhileTheFirstRingSounds();
    void oldNoticeLeavesAnotherRulesRepetition();
    void windowsOffButtonUpdatesTheNotice();
    void openAndClick();
    void noticesFollowTheirRulesOnDelete();
    void programThatCannotStartIsNamed();
};

// The body starts with the window and the days or dates; lines for the program and the repetition
// follow only where the rule has them. The day flags begin with Monday: 1111100 gives the five
// weekdays, 0000011 Saturday and Sunday, and seven ones are shortened to "daily".
void FiringNoticesTest::text_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::addRow("program, weekdays")
        << "Работа,T,0730-0745,0:1111100,1:/a.wav,0,1:/usr/bin/xterm -e top"
        << "Работа"
        << "07:30–07:45, пн вт ср чт пт\nЗапуск: /usr/bin/xterm -e top";
    QTest::addRow("TV, every day") << "Новости,T,2100-2130,0:1111111,0,0,0:5"
                                   << "Новости"
                                   << "21:00–21:30, ежедневно\nЗапуск ТВ-программы, канал 5";
    QTest::addRow("dates, no program") << "Отпуск,T,0900-0901,1:01.07.2024-14.07.2024,1:/a.wav,0,1:"
                                       << "Отпуск"
                                       << "09:00–09:01, с 01.07.2024 по 14.07.2024";
    QTest::addRow("command line starting with a blank starts nothing")
        << "R,T,0900-0901,0:0000011,0,0,1: x"
        << "R"
        << "09:00–09:01, сб вс";
    // The count in the rule includes the first ring. Of 3 rings, 2 are still to come when the
    // notice appears, so the text says 2; with a count of 1 none is left and the line is dropped.
    QTest::addRow("repeating") << "R,T,0800-0900,0:1111111,1:/a.wav,1:3;10,1:"
                               << "R"
                               << "08:00–09:00, ежедневно\nЗвонок повторится ещё 2 раз(а), через "
                                  "10 мин.";
    QTest::addRow("repeat once is no repetition") << "R,T,0800-0900,0:1111111,1:/a.wav,1:1;10,1:"
                                                  << "R"
                                                  << "08:00–09:00, ежедневно";
    QTest::addRow("no name: the program's") << ",T,0800-0900,0:1111111,0,0,1:"
                                            << "Зорелик"
                                            << "08:00–09:00, ежедневно";
    // The count x does not convert, and building the text must not fail because of it: the notice
    // keeps the name as its summary and has an empty body.
    QTest::addRow("a text that does not convert: its name only")
        << "Bad,T,0800-0900,0:1111111,1:/a.wav,1:x;10,1:"
        << "Bad"
        << "";
}

void FiringNoticesTest::text() {
    QFETCH(QString, rule);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    const Notifications::Notice n = FiringNotices::FiringNotice(rule, 0, false);
    QCOMPARE(n.summary, summary);
    QCOMPARE(n.body, body);
    QVERIFY(n.critical);
    // The same two buttons are expected in each row, also for rules without a repetition. The ring
    // that is sounding is still there to be switched off.
    QCOMPARE(Keys(n), QStringList({FiringNotices::SwitchOffKey, FiringNotices::OpenKey}));
    QCOMPARE(n.actions[0].label, QStringLiteral("Отключить звонок"));
    QCOMPARE(n.actions[1].label, QStringLiteral("Открыть"));
    QCOMPARE(n.clickKey, FiringNotices::OpenKey);
}

// The firing hands its notice over before it waits in the signal, so that the notice never
// waits for the signal's end (the adapter sends it from the event loop the signal runs).
void FiringNoticesTest::postedBeforeTheSignalEnds() {
    NoticeRig rig;
    rig.setRules({"R,T,0800-0900,0:1111111,1:r.wav,0,1:prog"});
    // The start value of -1 tells two failures apart: it stays -1 if the signal was not played,
    // and becomes 0 if the notice was posted after the signal.
    qsizetype postsDuringPlay = -1;
    rig.signal.duringPlay = [&](const QString&) { postsDuringPlay = rig.server.posts.size(); };
    rig.tickAt(QTime(8, 0));
    QCOMPARE(postsDuringPlay, qsizetype(1));
    QCOMPARE(rig.server.posts.size(), qsizetype(1));
    QCOMPARE(rig.launcher.launches.size(), qsizetype(1));
}

// A handle of 0 in "replaces" marks a new notice. Both repetitions name the first handle instead,
// so three posts leave one notice on the screen. With a count of 3 the repetitions are numbered 1
// of 2 and 2 of 2.
void FiringNoticesTest::repetitionsReplaceTheirRulesNotice() {
    NoticeRig rig;
    rig.setRules({Repeating("r", "3")});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.server.posts.size(), qsizetype(1));
    const Handle h = rig.server.posts[0].handle;
    QCOMPARE(rig.server.posts[0].replaces, Handle(0));

    rig.timer2.fire();
    rig.timer2.fire();
    QCOMPARE(rig.server.posts.size(), qsizetype(3));
    QCOMPARE(rig.server.posts[1].replaces, h);
    QCOMPARE(rig.server.posts[2].replaces, h);
    QVERIFY(rig.server.posts[1].notice.body.endsWith("Повтор 1 из 2"));
    QVERIFY(rig.server.posts[2].notice.body.endsWith("Повтор 2 из 2"));
    QCOMPARE(rig.server.shown.size(), 1);
    QVERIFY(!rig.timer2.enabled());
    // The repetition is over: switching off has nothing left to say.
    rig.scheduler.SwitchOffRinging();
    QCOMPARE(rig.server.posts.size(), qsizetype(3));
}

void FiringNoticesTest::anotherRuleGetsItsOwn() {
    NoticeRig rig;
    // Rule b rings once and has no repetition, so its firing at 8:10 leaves a's repetition armed.
    // That is what makes the timer below belong to a, though b fired last.
    rig.setRules({Repeating("a", "3", "0800-0900"), Repeating("b", "1", "0810-0900")});
    rig.tickAt(QTime(8, 0));
    rig.tickAt(QTime(8, 10));
    QCOMPARE(rig.server.posts.size(), qsizetype(2));
    QVERIFY(rig.server.posts[0].handle != rig.server.posts[1].handle);
    QCOMPARE(rig.server.posts[1].replaces, Handle(0));
    QCOMPARE(rig.server.shown.size(), 2);
    // a's repetition replaces a's notice, not b's.
    rig.timer2.fire();
    QCOMPARE(rig.server.posts.last().handle, rig.server.posts[0].handle);
    QCOMPARE(rig.server.posts.last().notice.summary, QStringLiteral("a"));
}

// The press runs the whole way: from the notice to rule 0, on to SwitchOffRingingOf(0), which
// disarms timer2 and sets RepeatingRule to -1, and back to the notice, whose text is replaced
// under the same handle.
void FiringNoticesTest::switchOffFromTheNotice() {
    NoticeRig rig;
    rig.setRules({Repeating("r", "3")});
    rig.tickAt(QTime(8, 0));
    const Handle h = rig.server.posts[0].handle;
    QVERIFY(rig.timer2.enabled());
    QVERIFY(rig.server.press(h, FiringNotices::SwitchOffKey));
    QCOMPARE(rig.switchOffs, QList<int>{0});
    QVERIFY(!rig.timer2.enabled());
    QCOMPARE(rig.scheduler.RepeatingRule, -1);
    // The record stays, and says the ringing is off; no button to switch it off again.
    QCOMPARE(rig.server.posts.last().replaces, h);
    QVERIFY(rig.last().body.endsWith("Повтор звонка отключён"));
    QVERIFY(!rig.server.offers(h, FiringNotices::SwitchOffKey));
    QVERIFY(rig.server.offers(h, FiringNotices::OpenKey));
}

// The button is pressed while the first ring is still sounding, before the repetition is armed.
// There is no timer to stop yet, so the firing has to notice the wish after the signal returns and
// leave timer2 off. The two posts are the firing's own and the one that says the repetition is
// off.
void FiringNoticesTest::switchOffWhileTheFirstRingSounds() {
    NoticeRig rig;
    rig.setRules({Repeating("r", "3")});
    rig.signal.duringPlay = [&](const QString&) {
        rig.signal.duringPlay = nullptr;
        QVERIFY(rig.server.press(rig.server.posts[0].handle, FiringNotices::SwitchOffKey));
    };
    rig.tickAt(QTime(8, 0));
    QVERIFY(!rig.timer2.enabled());  // nothing armed after the ring
    QCOMPARE(rig.server.posts.size(), qsizetype(2));
    QVERIFY(rig.last().body.endsWith("Повтор звонка отключён"));
}

// Rule a has rung at 8:00 without a repetition, and at 8:10 rule b becomes the repeating one. The
// button on a's older notice names rule 0, which is not RepeatingRule, so b keeps ringing until
// its own button is pressed.
void FiringNoticesTest::oldNoticeLeavesAnotherRulesRepetition() {
    NoticeRig rig;
    rig.setRules({Repeating("a", "1", "0800-0900"), Repeating("b", "3", "0810-0900")});
    rig.tickAt(QTime(8, 0));
    rig.tickAt(QTime(8, 10));
    QCOMPARE(rig.scheduler.RepeatingRule, 1);
    QVERIFY(rig.server.press(rig.server.posts[0].handle, FiringNotices::SwitchOffKey));
    QCOMPARE(rig.scheduler.RepeatingRule, 1);
    QVERIFY(rig.timer2.enabled());
    QVERIFY(rig.server.press(rig.server.posts[1].handle, FiringNotices::SwitchOffKey));
    QCOMPARE(rig.scheduler.RepeatingRule, -1);
    QVERIFY(!rig.timer2.enabled());
}

// Switching off in the window goes through the scheduler and not through the notice, yet the
// notice has to follow. Its repetition line is replaced, not added to: after "1 of 3" the new body
// no longer contains that line.
void FiringNoticesTest::windowsOffButtonUpdatesTheNotice() {
    NoticeRig rig;
    rig.setRules({Repeating("r", "4")});
    rig.tickAt(QTime(8, 0));
    rig.timer2.fire();
    QVERIFY(rig.last().body.endsWith("Повтор 1 из 3"));
    rig.scheduler.SwitchOffRinging();  // the window's "Отключить звонок"
    QCOMPARE(rig.server.posts.size(), qsizetype(3));
    QVERIFY(rig.last().body.endsWith("Повтор звонка отключён"));
    QVERIFY(!rig.last().body.contains("Повтор 1"));
    rig.scheduler.SwitchOffRinging();  // said once
    QCOMPARE(rig.server.posts.size(), qsizetype(3));
}

// A click on the notice itself counts as the open button, because clickKey holds the same key. One
// press and one click therefore give two openings.
void FiringNoticesTest::openAndClick() {
    NoticeRig rig;
    rig.setRules({Repeating("r", "3")});
    rig.tickAt(QTime(8, 0));
    const Handle h = rig.server.posts[0].handle;
    QVERIFY(rig.server.press(h, FiringNotices::OpenKey));
    QVERIFY(rig.server.click(h));
    QCOMPARE(rig.opened, 2);
    QVERIFY(rig.timer2.enabled());  // opening switches nothing off
    QCOMPARE(rig.switchOffs, QList<int>());
}

// Notices know their rule by number, so a deletion has to renumber them. With rule 0 gone, b's
// notice moves from 1 to 0 and a's is set to -1. If a's kept its 0, its button would now switch
// off b.
void FiringNoticesTest::noticesFollowTheirRulesOnDelete() {
    NoticeRig rig;
    rig.setRules({Repeating("a", "1", "0800-0900"), Repeating("b", "3", "0810-0900")});
    rig.tickAt(QTime(8, 0));
    rig.tickAt(QTime(8, 10));
    const Handle a = rig.server.posts[0].handle, b = rig.server.posts[1].handle;
    rig.deleteRule(0);
    QCOMPARE(rig.scheduler.RepeatingRule, 0);
    rig.timer2.fire();  // b, now rule 0, replaces its own notice
    QCOMPARE(rig.server.posts.last().handle, b);
    // The deleted rule's notice stays as a record; its button silences no other rule.
    QVERIFY(rig.server.press(a, FiringNotices::SwitchOffKey));
    QCOMPARE(rig.switchOffs.last(), -1);
    QVERIFY(rig.timer2.enabled());
}

// The notice goes out before the program is started; a start that fails replaces it with one
// that says why, kept when the repetition is switched off, and gone at the next firing.
void FiringNoticesTest::programThatCannotStartIsNamed() {
    NoticeRig rig;
    rig.setRules({Repeating("R", "3") + "/opt/my dir/prog.sh"});
    rig.launcher.failure = QStringLiteral("Невозможно запустить «/opt/my dir/prog.sh»: нет файла");
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.server.posts.size(), qsizetype(2));
    const Handle h = rig.server.posts[0].handle;
    // The failure replaces the notice of the same firing under its handle, so the user sees one
    // notice with the reason and not two.
    QCOMPARE(rig.server.posts[1].replaces, h);
    QVERIFY(!rig.server.posts[0].notice.body.contains(rig.launcher.failure));
    QVERIFY(rig.last().body.endsWith(rig.launcher.failure));
    QCOMPARE(Keys(rig.last()), QStringList({FiringNotices::SwitchOffKey, FiringNotices::OpenKey}));
    QVERIFY(rig.server.press(h, FiringNotices::SwitchOffKey));
    // The switched-off line is put before the reason for the failed start, which stays at the end
    // of the body. Rebuilding the text from the rule alone would lose that reason.
    QVERIFY(rig.last().body.contains(QStringLiteral("Повтор звонка отключён")));
    QVERIFY(rig.last().body.endsWith(rig.launcher.failure));

    rig.launcher.failure.clear();
    // The tick at 9:01 ends the window, so that the one at 8:00 fires the rule anew. The start
    // succeeds this time, and the reason kept from the earlier firing must be gone.
    rig.tickAt(QTime(9, 1));
    rig.tickAt(QTime(8, 0));
    QVERIFY(!rig.last().body.contains(QStringLiteral("Невозможно")));
}

QTEST_GUILESS_MAIN(FiringNoticesTest)
#include "tst_FiringNotices.moc"
