// SPDX-License-Identifier: GPL-3.0-or-later
// Firing and stopping a rule: the window, the signal, the action, the TV hand-over and window.
#include "support/FakeSettingsLocation.h"
#include "support/PortRig.h"

#include "rules/Profile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zorelik;
using namespace zorelik::test;

namespace {

// Puts the three fields a test varies behind a fixed head: name R, the window 08:00 to 09:00 and
// seven day flags that are all set, so a tick at 8:00 fires the rule on whatever day it falls.
// Rule("0,0,1:p") gives "R,T,0800-0900,0:1111111,0,0,1:p": signal off, no repetition, program p.
QString Rule(const QString& signalRepeatAction) {
    return QStringLiteral("R,T,0800-0900,0:1111111,") + signalRepeatAction;
}

// A file that cannot be opened reads as empty, so a missing hand-over file fails the comparison
// with the expected text instead of ending the test early. The file is opened without text mode,
// so line ends are compared byte for byte.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Qt Test runs a slot once for each row its _data slot adds. The class has no fields: a test that
// needs the scheduler builds its own SchedulerRig, so no rule, window or started program carries
// over from one test or row to the next.
class FiringTest : public QObject {
    Q_OBJECT
  private slots:
    void externalProgram_data();
    void externalProgram();
    void stepsInOrder_data();
    void stepsInOrder();
    void signalField_data();
    void signalField();
    void textCopiedBeforeSignal();
    void badRepeatNumberEndsFiring();
    void failedSaveWhileShowing_data();
    void failedSaveWhileShowing();
    void tvRuleWritesHandOverAndStarts();
    void tvHandOverKeepsOtherLines();
    void tvEmptyPathDoesNothing();
    void tvHandOverUnwritable();
    void handOverName_data();
    void handOverName();
    void titleMatches_data();
    void titleMatches();
    void stopExternalDoesNothing();
    void stopFindsLastMatchingWindow();
    void stopReusesFoundWindow();
    void stopSearchesAgainWhenStale();
    void stopWithoutWindowSearchesNextTime();
    void stopPrefersOwnProgram_data();
    void stopPrefersOwnProgram();
    void ownProgramFollowsItsRule();
};

// The command line is split at its first blank: what stands before it is the file, the rest goes
// over whole as parameters. "1:/opt/my prog/run -x" therefore starts /opt/my with "prog/run -x". A
// blank in first place leaves an empty file name, and nothing is started. The rows with 2 and with
// no number show that both count as a program, as 1 does.
void FiringTest::externalProgram_data() {
    QTest::addColumn<QString>("actionField");
    QTest::addColumn<QStringList>("launch");  // file, parameters, folder; empty: nothing

    QTest::newRow("program and parameters")
        << "1:notepad.exe c:\\a.txt" << QStringList{"notepad.exe", "c:\\a.txt", ""};
    QTest::newRow("leading blank starts nothing") << "1: notepad.exe" << QStringList{};
    QTest::newRow("empty command line") << "1:" << QStringList{};
    QTest::newRow("path cut at its blank")
        << "1:/opt/my prog/run -x" << QStringList{"/opt/my", "prog/run -x", ""};
    QTest::newRow("no parameters") << "1:/usr/bin/xclock" << QStringList{"/usr/bin/xclock", "", ""};
    QTest::newRow("action 2 is a program") << "2:prog a;b" << QStringList{"prog", "a;b", ""};
    QTest::newRow("empty action is a program") << ":prog" << QStringList{"prog", "", ""};
    // The parameters contain the comma, colon and semicolon that separate parts elsewhere in a
    // rule. The action is the last field, so they have to arrive untouched, as do the further
    // blanks after the first one.
    const QString longName = QString(120, u'p');
    const QString longParams = QString(200, u'a') + QStringLiteral(", : ; - end");
    QTest::newRow("long texts used whole")
        << "1:" + longName + " " + longParams << QStringList{longName, longParams, ""};
}

void FiringTest::externalProgram() {
    QFETCH(QString, actionField);
    QFETCH(QStringList, launch);
    SchedulerRig rig;
    rig.setRules({Rule("0,0," + actionField)});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.errors, QStringList());
    // An empty list stands for no launch and has to be handled first, since launch[0] to launch[2]
    // exist only in the other rows.
    if (launch.isEmpty()) {
        QVERIFY(rig.launcher.launches.isEmpty());
    } else {
        const FakeLauncher::Launch expected{launch[0], launch[1], launch[2]};
        QCOMPARE(rig.launcher.launches, QList<FakeLauncher::Launch>{expected});
    }
    rig.tickAt(QTime(9, 1));  // the falling edge of a program rule stops nothing
    // A count of zero shows that the stop did not even look for a window, which is a stronger
    // statement than that none was closed.
    QCOMPARE(rig.windows.enumerations, 0);
}

void FiringTest::stepsInOrder_data() {
    QTest::addColumn<bool>("inTray");
    QTest::addColumn<QStringList>("steps");
    // The save that showing asks for comes last: the disk never delays the signal or program.
    QTest::newRow("from the tray, back to it")
        << true
        << QStringList{"restore", "front", "show 0", "play a.wav", "launch p", "minimize", "save"};
    QTest::newRow("open window stays open")
        << false << QStringList{"restore", "front", "show 0", "play a.wav", "launch p", "save"};
}

// The hooks of the list, saves, signal and launcher write into the shell's own log, so one list
// shows the order of steps across separate objects. FireRule is called directly, which leaves the
// tick and its window check out of the picture.
void FiringTest::stepsInOrder() {
    QFETCH(bool, inTray);
    QFETCH(QStringList, steps);
    SchedulerRig rig;
    rig.shell.inTray = inTray;
    rig.list.onShow = [&](int i) { rig.shell.log << QStringLiteral("show %1").arg(i); };
    rig.saves.onSaveHeld = [&] { rig.shell.log << "save"; };
    rig.signal.duringPlay = [&](const QString& f) { rig.shell.log << "play " + f; };
    rig.launcher.onLaunch = [&](const FakeLauncher::Launch& l) {
        rig.shell.log << "launch " + l.file;
    };
    rig.setRules({Rule("1:a.wav,0,1:p")});
    rig.store.RuleCount = 1;
    rig.scheduler.FireRule(0);
    QCOMPARE(rig.shell.log, steps);
    // WasInTray holds the state found before the window was restored. In the tray row the log
    // begins with "restore" and the flag is still true afterwards, and that row is the one that
    // ends with "minimize".
    QCOMPARE(rig.scheduler.WasInTray, inTray);
    QCOMPARE(rig.list.row, 0);
}

// The signal field is divided at its first colon alone: in "1:C:\SOUNDS\RING.WAV" the 1 switches
// the signal on, and the second colon stays in the file name as part of the drive.
void FiringTest::signalField_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("played");
    QTest::newRow("signal off") << Rule("0,0,1:p") << QStringList{};
    QTest::newRow("file with drive letter")
        << Rule("1:C:\\SOUNDS\\RING.WAV,0,1:p") << QStringList{"C:\\SOUNDS\\RING.WAV"};
    // An empty name cannot be played: the signal's own fallback melody sounds.
    QTest::newRow("signal on, no file") << Rule("1:,0,1:p") << QStringList{""};
}

void FiringTest::signalField() {
    QFETCH(QString, rule);
    QFETCH(QStringList, played);
    SchedulerRig rig;
    rig.setRules({rule});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.signal.played, played);
    // Each row has the same action 1:p, so one launch per row shows that the signal field,
    // whatever it holds, neither swallows the fields behind it nor stops the firing.
    QCOMPARE(rig.launcher.launches.size(), 1);
}

// The hook replaces the rule's text while the signal is sounding, as an edit made during a long
// ring would. The launch must still be "first" with "x": code that read Rules[0] again after the
// signal would start "second" with "y".
void FiringTest::textCopiedBeforeSignal() {
    SchedulerRig rig;
    rig.setRules({Rule("1:a.wav,0,1:first x")});
    rig.signal.duringPlay = [&](const QString&) { rig.store.Rules[0] = Rule("0,0,1:second y"); };
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.launcher.launches, (QList<FakeLauncher::Launch>{{"first", "x", ""}}));
}

// In "1:x;10" the count does not convert to a number. The error comes up after the signal, so one
// play is recorded, and it ends the firing before the program is started. TickBusy has to be
// cleared on this path too, although the firing was left through an error.
void FiringTest::badRepeatNumberEndsFiring() {
    SchedulerRig rig;
    rig.setRules({Rule("1:a.wav,1:x;10,1:p")});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.errors, QStringList{"'x' is not a valid integer value"});
    QCOMPARE(rig.signal.played.size(), 1);
    QVERIFY(rig.launcher.launches.isEmpty());
    QVERIFY(!rig.shell.log.contains("minimize"));
    QVERIFY(!rig.scheduler.TickBusy);
    // The failed firing is not run again, signal and all, on every later tick.
    rig.tickAt(QTime(8, 0, 1));
    rig.tickAt(QTime(8, 0, 2));
    QCOMPARE(rig.errors.size(), 1);
    QCOMPARE(rig.signal.played.size(), 1);
}

// The steps here have no "show 0" and no "save", unlike those of stepsInOrder, because this test
// connects those two hooks to a real Settings object and not to the log.
void FiringTest::failedSaveWhileShowing_data() {
    QTest::addColumn<bool>("inTray");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("from the tray")
        << true << QStringList{"restore", "front", "play a.wav", "launch p", "minimize"};
    QTest::newRow("window open") << false
                                 << QStringList{"restore", "front", "play a.wav", "launch p"};
}

// Showing the fired rule saves the settings, and the save fails (a folder stands where the
// file was): the firing still sounds, repeats, starts its program and goes back to the tray;
// the error is reported after it, once while the fault lasts, and again when it comes back.
void FiringTest::failedSaveWhileShowing() {
    QFETCH(bool, inTray);
    QFETCH(QStringList, steps);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("zorelik.INI"));
    // A folder under the settings file's name makes opening it for writing fail whatever rights
    // the user has, so the failure does not depend on the account that runs the tests.
    QVERIFY(QDir().mkdir(ini));
    SchedulerRig rig;
    FakeSettingsLocation location;  // zorelik.INI beside the program
    Settings settings(rig.store, rig.options, dir.filePath(QStringLiteral("zorelik")), location);
    settings.AppRunning = true;
    // These three hooks join the rig to the real Settings. Showing the rule asks for a save,
    // onHoldSaves switches the holding of saves on and off, and onSaveHeld carries out what was
    // held. That puts the failing write behind the signal and the launch.
    rig.list.onShow = [&](int) { settings.SaveSettings(); };
    rig.saves.onHoldSaves = [&](bool on) { settings.holdSaves(on); };
    rig.saves.onSaveHeld = [&] { settings.SaveHeld(); };
    rig.signal.duringPlay = [&](const QString& f) { rig.shell.log << "play " + f; };
    rig.launcher.onLaunch = [&](const FakeLauncher::Launch& l) {
        rig.shell.log << "launch " + l.file;
    };
    rig.shell.inTray = inTray;
    // The repeat field 1:3;1 means three rings in all, one minute apart: the firing itself and two
    // repetitions. That is why timer2 is fired twice below and must be off afterwards.
    rig.setRules({Rule("1:a.wav,1:3;1,1:p")});

    rig.tickAt(QTime(8, 0));
    const QString cannotWrite = QStringLiteral("Невозможно записать на ") + ini;
    // The pattern refuses entries that begin with "still" or "animate", so filter() keeps the
    // remaining steps in their order, and the expected lists need not spell out those two kinds.
    QCOMPARE(rig.shell.log.filter(QRegularExpression("^(?!still|animate)")), steps);
    QCOMPARE(rig.errors, QStringList{cannotWrite});
    // The rule has to count as active despite the failed save. If the error undid that, the next
    // tick inside the window would take the rule for a new one and fire it again.
    QVERIFY(rig.store.RuleActive[0]);
    QVERIFY(rig.timer2.enabled());  // the repetition is armed

    // Two repetitions with the fault still there: they sound, and nothing more is reported.
    rig.timer2.fire();
    rig.timer2.fire();
    QCOMPARE(rig.signal.played.size(), 1 + 2 + 3);  // each repetition sounds once more
    QCOMPARE(rig.launcher.launches.size(), 3);
    QCOMPARE(rig.errors.size(), 1);
    QVERIFY(!rig.timer2.enabled());

    // The fault goes and comes back: reported again.
    QVERIFY(QDir().rmdir(ini));
    // A tick at 9:01 lies outside the window and makes the rule inactive, so that 8:00 on the next
    // day is a fresh start of the window and fires again.
    rig.tickAt(QTime(9, 1));
    rig.tickAt(QDateTime(QDate(2024, 1, 2), QTime(8, 0)));
    QCOMPARE(rig.errors.size(), 1);
    // Removing the file also proves that day 2's save reached the disk, since remove() fails if
    // nothing is there. The name has to be free before the folder can be put back.
    QVERIFY(QFile::remove(ini));
    QVERIFY(QDir().mkdir(ini));
    rig.tickAt(QTime(9, 1));
    rig.tickAt(QDateTime(QDate(2024, 1, 3), QTime(8, 0)));
    QCOMPARE(rig.errors, (QStringList{cannotWrite, cannotWrite}));
    // Day 3 finds day 2's repetition still armed and sounds its extra play too.
    QCOMPARE(rig.signal.played.size(), 6 + 1 + 2);
}

// An action numbered 0 is a TV rule, and the text behind the colon is the channel. The channel
// goes into a file beside the program, named like it but ending in .MSG, with CRLF line ends. The
// program is started without parameters, and its folder is passed on with the closing slash.
void FiringTest::tvRuleWritesHandOverAndStarts() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("TV"));
    SchedulerRig rig;
    rig.options.tvPath = dir.filePath("TV/TV.EXE");
    rig.setRules({Rule("0,0,0:5")});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.errors, QStringList());
    QCOMPARE(ReadAll(dir.filePath("TV/TV.MSG")), QByteArray("[MainTVCtl]\r\nInitCh=5\r\n"));
    QCOMPARE(rig.launcher.launches,
             (QList<FakeLauncher::Launch>{{rig.options.tvPath, "", dir.filePath("TV") + "/"}}));

    // A program path without an extension, and blanks in it, passed whole.
    rig.options.tvPath = dir.filePath("TV/my tv");
    // The tick at 8:00 has left the rule active, so another tick in the same window would not fire
    // it. The direct call does, and it also shows that tvPath is read at each firing: the new path
    // takes effect without setting the rules again.
    rig.scheduler.FireRule(0);
    QCOMPARE(ReadAll(dir.filePath("TV/my tv.MSG")), QByteArray("[MainTVCtl]\r\nInitCh=5\r\n"));
    QCOMPARE(rig.launcher.launches.last().file, rig.options.tvPath);
}

// The hand-over changes one value in an existing file: InitCh goes from 3 to 12, while the other
// section, the Volume line and the order of lines stay as they were. A writer that rebuilt the
// file from the channel alone would lose them.
void FiringTest::tvHandOverKeepsOtherLines() {
    QTemporaryDir dir;
    const QString msg = dir.filePath("tv.MSG");
    {
        QFile f(msg);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Other]\r\nKey=1\r\n[MainTVCtl]\r\nInitCh=3\r\nVolume=7\r\n");
    }
    SchedulerRig rig;
    rig.options.tvPath = dir.filePath("tv.bin");
    rig.setRules({Rule("0,0,0:12")});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(ReadAll(msg),
             QByteArray("[Other]\r\nKey=1\r\n[MainTVCtl]\r\nInitCh=12\r\nVolume=7\r\n"));
}

void FiringTest::tvEmptyPathDoesNothing() {
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    SchedulerRig rig;
    rig.setRules({Rule("0,0,0:5")});
    rig.tickAt(QTime(8, 0));
    // The folder is set back before the first check, because a failing QCOMPARE returns from the
    // test at once. The later tests would then run in a temporary folder that its destructor has
    // already removed.
    QDir::setCurrent(old);
    QCOMPARE(rig.errors, QStringList());
    QVERIFY(rig.launcher.launches.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The folder "missing" is not created, so the hand-over file cannot be written. The error names
// that file, and the program is not started, since it would come up without the channel the rule
// asks for.
void FiringTest::tvHandOverUnwritable() {
    QTemporaryDir dir;
    SchedulerRig rig;
    rig.options.tvPath = dir.filePath("missing/tv");
    rig.setRules({Rule("0,0,0:5")});
    rig.tickAt(QTime(8, 0));
    QCOMPARE(rig.errors, QStringList{"Невозможно записать на " + dir.filePath("missing/tv.MSG")});
    QVERIFY(rig.launcher.launches.isEmpty());
    QVERIFY(!rig.shell.log.contains("minimize"));
}

// The extension begins at the last dot behind the last slash; with no such dot, .MSG is appended.
// The folder is the text up to and including the last slash, and empty if there is none, as in the
// row with backslashes.
void FiringTest::handOverName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("handOver");
    QTest::addColumn<QString>("folder");
    QTest::newRow("extension replaced") << "/opt/tv/tv.bin"
                                        << "/opt/tv/tv.MSG"
                                        << "/opt/tv/";
    QTest::newRow("no extension") << "/opt/tv/tvprog"
                                  << "/opt/tv/tvprog.MSG"
                                  << "/opt/tv/";
    // The search for the dot has to stop at the slash. A plain search for the last dot would turn
    // /opt/tv.d/tv into /opt/tv.MSG, a file in another folder.
    QTest::newRow("dot in a folder only") << "/opt/tv.d/tv"
                                          << "/opt/tv.d/tv.MSG"
                                          << "/opt/tv.d/";
    QTest::newRow("last dot counts") << "/a/tv.tar.gz"
                                     << "/a/tv.tar.MSG"
                                     << "/a/";
    QTest::newRow("bare name") << "tv.sh"
                               << "tv.MSG"
                               << "";
    QTest::newRow("backslashes are plain characters") << "C:\\TV\\TV.EXE"
                                                      << "C:\\TV\\TV.MSG"
                                                      << "";
    QTest::newRow("empty") << ""
                           << ".MSG"
                           << "";
}

void FiringTest::handOverName() {
    QFETCH(QString, path);
    QFETCH(QString, handOver);
    QFETCH(QString, folder);
    QCOMPARE(TvProgram::HandOverFileName(path), handOver);
    QCOMPARE(TvProgram::FolderOf(path), folder);
}

// Titles have to agree over their whole length, with upper and lower case treated as equal for
// Latin letters but not for Cyrillic ones. A general case-insensitive comparison would break the
// Cyrillic case row, and a search for the title inside a longer one the prefix row.
void FiringTest::titleMatches_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tvTitle");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << "AVerTV"
                          << "AVerTV" << true;
    QTest::newRow("Latin case") << "avertv 6"
                                << "AVERTV 6" << true;
    QTest::newRow("Cyrillic same") << "Телевизор"
                                   << "Телевизор" << true;
    QTest::newRow("Cyrillic case") << "телевизор"
                                   << "ТЕЛЕВИЗОР" << false;
    QTest::newRow("prefix only") << "AVerTV - 5"
                                 << "AVerTV" << false;
    const QString longTitle = QString(100, u'x');
    QTest::newRow("long title, whole") << longTitle << longTitle.toUpper() << true;
    // The two titles agree in their first 100 characters and differ in the 101st, so a comparison
    // that copied titles into a shorter buffer would wrongly accept them.
    QTest::newRow("long title, differs at the end") << longTitle + "a" << longTitle + "b" << false;
    // Two empty texts are equal, yet they must not match. Otherwise a TV title left empty would
    // fit untitled windows, and stopping a rule would close one of them.
    QTest::newRow("empty title matches nothing") << ""
                                                 << "" << false;
}

void FiringTest::titleMatches() {
    QFETCH(QString, title);
    QFETCH(QString, tvTitle);
    QFETCH(bool, matches);
    QCOMPARE(TvProgram::TitleMatches(title, tvTitle), matches);
}

// A window with the right title is present, so a search would have found it. That there was no
// enumeration shows the action number is looked at first, and a program rule leaves before the
// search.
void FiringTest::stopExternalDoesNothing() {
    SchedulerRig rig;
    rig.options.tvTitle = "TV";
    rig.windows.add("TV");
    rig.setRules({Rule("1:a.wav,1:3;10,1:p")});
    rig.scheduler.StopRule(0);
    QCOMPARE(rig.windows.enumerations, 0);
    QVERIFY(rig.windows.closed.isEmpty());
}

// "My TV - setup" fails because the title must agree as a whole. "MY TV" and "my tv" both agree,
// and the later one in enumeration order is taken and remembered in TVWindow.
void FiringTest::stopFindsLastMatchingWindow() {
    SchedulerRig rig;
    rig.options.tvTitle = "My TV";
    rig.windows.add("My TV - setup");
    rig.windows.add("MY TV");
    const WindowId last = rig.windows.add("my tv");
    rig.windows.add("Editor");
    rig.windows.active = rig.windows.order.last();
    // Each signal and repeat form skipped on the way to the action.
    rig.setRules({Rule("1:C:\\x.wav,1:3;10,0:5")});
    rig.scheduler.StopRule(0);
    QCOMPARE(rig.windows.closed, QList<WindowId>{last});
    QCOMPARE(rig.scheduler.tv().TVWindow, last);
    // The Editor window was active before the stop and is the one window brought to the front, so
    // closing the TV window leaves the user where they were working.
    QCOMPARE(rig.windows.foregroundSets, QList<WindowId>{rig.windows.order.last()});
}

// The found window belongs to the scheduler's TV part and not to one rule: rule 0 finds it, and
// rule 1 closes the same one without a second enumeration.
void FiringTest::stopReusesFoundWindow() {
    SchedulerRig rig;
    rig.options.tvTitle = "TV";
    const WindowId tv = rig.windows.add("TV");
    rig.setRules({Rule("0,0,0:5"), Rule("0,0,0:7")});
    rig.scheduler.StopRule(0);
    rig.windows.add("TV");  // a later window with the title does not displace the found one
    rig.scheduler.StopRule(1);
    QCOMPARE(rig.windows.enumerations, 1);
    QCOMPARE(rig.windows.closed, (QList<WindowId>{tv, tv}));
}

// A remembered window is checked again before use, in two ways: it must still exist, and it must
// still have the TV title. The test breaks the first condition by removing the window and the
// second by renaming it, and each time a new search has to find the next one.
void FiringTest::stopSearchesAgainWhenStale() {
    SchedulerRig rig;
    rig.options.tvTitle = "TV";
    const WindowId first = rig.windows.add("TV");
    rig.setRules({Rule("0,0,0:5")});
    rig.scheduler.StopRule(0);
    // The window closed and the TV program came up again in a new one.
    rig.windows.remove(first);
    const WindowId second = rig.windows.add("TV");
    rig.scheduler.StopRule(0);
    QCOMPARE(rig.windows.closed, (QList<WindowId>{first, second}));
    // The id now names another program's window.
    rig.windows.titles[second] = "Editor";
    const WindowId third = rig.windows.add("TV");
    rig.scheduler.StopRule(0);
    QCOMPARE(rig.windows.closed.last(), third);
}

// Finding nothing leaves TVWindow at 0, which means no window is known, not that none exists. The
// second stop therefore searches again, giving two enumerations in total, and finds the window
// that has appeared since.
void FiringTest::stopWithoutWindowSearchesNextTime() {
    SchedulerRig rig;
    rig.options.tvTitle = "TV";
    rig.windows.add("Editor");
    rig.setRules({Rule("0,0,0:5")});
    rig.scheduler.StopRule(0);
    QVERIFY(rig.windows.closed.isEmpty());
    QCOMPARE(rig.scheduler.tv().TVWindow, WindowId(0));
    const WindowId tv = rig.windows.add("TV");
    rig.scheduler.StopRule(0);
    QCOMPARE(rig.windows.enumerations, 2);
    QCOMPARE(rig.windows.closed, QList<WindowId>{tv});
}

// The rows fix an order of preference. First comes a window with the title that belongs to the
// started program or to a process it started, then the last window with the title, whoever owns
// it. With no such window, the started program is ended if it still runs. Ownership alone is not
// enough: "Player:ours" loses to "TV:foreign".
void FiringTest::stopPrefersOwnProgram_data() {
    // Each window "title:owner" in enumeration order; owner: ours (the TV program the rule
    // started), child (a process it started), foreign, or - (the window names no process).
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<bool>("oursRuns");
    QTest::addColumn<int>("closed");  // index of the window closed, -1 none
    QTest::addColumn<bool>("terminated");

    QTest::newRow("ours among foreign windows of the title")
        << QStringList{"TV:foreign", "TV:ours", "TV:foreign"} << true << 1 << false;
    QTest::newRow("a window of a process ours started")
        << QStringList{"TV:foreign", "TV:child", "TV:-"} << true << 1 << false;
    QTest::newRow("none ours: the last of the title")
        << QStringList{"TV:-", "TV:foreign", "Editor:ours"} << true << 1 << false;
    QTest::newRow("ours without the title, a foreign one with it")
        << QStringList{"TV:foreign", "Player:ours"} << true << 0 << false;
    QTest::newRow("no window of the title: ours is ended")
        << QStringList{"Player:ours", "TV - 2:foreign"} << true << -1 << true;
    QTest::newRow("no window at all: ours is ended") << QStringList{} << true << -1 << true;
    QTest::newRow("ours has ended: nothing to end")
        << QStringList{"Player:-"} << false << -1 << false;
    // Its pid may name another process now: the title decides.
    QTest::newRow("ours has ended: a window claiming its pid is not ours")
        << QStringList{"TV:ours", "TV:foreign"} << false << 1 << false;
}

void FiringTest::stopPrefersOwnProgram() {
    QFETCH(QStringList, windows);
    QFETCH(bool, oursRuns);
    QFETCH(int, closed);
    QFETCH(bool, terminated);

    QTemporaryDir dir;
    SchedulerRig rig;
    rig.options.tvPath = dir.filePath("tv");
    rig.options.tvTitle = "TV";
    rig.setRules({Rule("0,0,0:5")});
    rig.scheduler.FireRule(0);
    const ProcessId ours = rig.launcher.lastPid();
    const ProcessId child = 7001, foreign = 7002;
    rig.launcher.parents[child] = ours;
    // Taking the process out of the live set ends it for the fake, but the number in ours stays
    // usable, so a window added below can still claim it, as with a process number given out
    // again.
    if (!oursRuns) rig.launcher.live.remove(ours);

    QList<WindowId> ids;
    for (const QString& w : windows) {
        const QString owner = w.section(u':', 1);
        const ProcessId pid = owner == u"ours"      ? ours
                              : owner == u"child"   ? child
                              : owner == u"foreign" ? foreign
                                                    : 0;
        // The ids are gathered in the order of the row, which is also the enumeration order, so
        // the row's index "closed" picks the expected window. An owner of "-" becomes process 0.
        ids << rig.windows.add(w.section(u':', 0, 0), pid);
    }
    rig.scheduler.StopRule(0);
    QCOMPARE(rig.windows.closed, closed < 0 ? QList<WindowId>{} : QList<WindowId>{ids[closed]});
    // Closing a window and ending the process are alternatives: each row that expects an end has
    // -1 for the window. Ending is the last resort, when there is no window to ask.
    QCOMPARE(rig.launcher.terminated, terminated ? QList<ProcessId>{ours} : QList<ProcessId>{});
    QCOMPARE(rig.errors, QStringList());
}

// The started process is remembered per rule, while the found window is shared. The rule started
// here is number 2 and becomes number 1 by the deletion, so its process record has to move with
// it, or StopRule(1) would close the foreign window.
void FiringTest::ownProgramFollowsItsRule() {
    QTemporaryDir dir;
    SchedulerRig rig;
    rig.options.tvPath = dir.filePath("tv");
    rig.options.tvTitle = "TV";
    rig.setRules({Rule("0,0,0:5"), Rule("0,0,0:6"), Rule("0,0,0:7")});
    const WindowId foreign = rig.windows.add("TV", 7002);
    // A rule that started nothing finds the foreign window and keeps it.
    rig.scheduler.StopRule(0);
    QCOMPARE(rig.scheduler.tv().TVWindow, foreign);

    rig.scheduler.FireRule(2);
    const WindowId ours = rig.windows.add("TV", rig.launcher.lastPid());
    rig.deleteRule(0);  // rule 2 is now rule 1
    // This rule started nothing, so it goes by the remembered window and closes the foreign one a
    // second time, although a newer window with the title exists by now.
    rig.scheduler.StopRule(0);
    QCOMPARE(rig.windows.closed, (QList<WindowId>{foreign, foreign}));
    rig.scheduler.StopRule(1);
    QCOMPARE(rig.windows.closed.last(), ours);
    // The window found through the rule's own process replaces the foreign one as the remembered
    // window.
    QCOMPARE(rig.scheduler.tv().TVWindow, ours);
}

// This main function sets up a QCoreApplication without the GUI part, so the tests run on a
// machine with no display.
QTEST_GUILESS_MAIN(FiringTest)
#include "tst_Firing.moc"
