// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxSettingsLocation.h"
#include "rules/AppError.h"
#include "rules/Profile.h"
#include "rules/Settings.h"
#include "support/FakeRuleList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace zorelik;
using test::FakeRuleList;

namespace {

// A program "installed" in a temporary folder, with its settings file beside it.
struct Program {
    QTemporaryDir dir;
    RuleStore store;
    UserOptions options;
    FakeRuleList list;
    LinuxSettingsLocation location;
    Settings settings{store, options, dir.filePath(QStringLiteral("zorelik")), location};
    // What the load's end does in the program: the scheduler ready, the tick started.
    bool SchedulerReady = false;
    int tickStarts = 0;
    void load() {
        settings.LoadSettings(list, [this] {
            SchedulerReady = true;
            ++tickStarts;
        });
    }

    QString ini() const { return dir.filePath(QStringLiteral("zorelik.INI")); }
    void writeIni(const QByteArray& bytes) const {
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray iniBytes() const {
        QFile f(ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString value(const char* section, const QString& key) const {
        return ReadProfileString(QString::fromLatin1(section), key, QStringLiteral("<none>"),
                                 ini());
    }
    void start() {
        load();
        settings.AppRunning = true;
    }
};

QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(ZORELIK_TEST_DATA "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString loadError(Program& p) {
    try {
        p.load();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT
  private slots:
    void firstStartWritesNothingUntilTheLoopRuns();
    void loadsFileOfTheOtherPlatform();
    void ruleCount_data();
    void ruleCount();
    void crOnlyLineEndsReadAsLines();
    void missingRuleKeysGetNewRules();
    void keysAboveTheCountStayUntouched();
    void deletedRuleShiftsOnNextSave();
    void oddRuleTexts();
    void longRuleSavedWholeReadAs1023();
    void failedSaveRaisesAndKeepsMemory();
    void savingLossesAreToldAndKept();
    void startUpFaultsStillStartTheTick_data();
    void startUpFaultsStillStartTheTick();
    void unreadableFileIsNeverWrittenOver();
    void saveOfSameBytesLeavesFileAlone();
    void heldSaveWaitsForSaveHeld();
    void readOnlyFolderFallsBackToConfigHome();
    void systemProgramFoldersUseConfigHome_data();
    void systemProgramFoldersUseConfigHome();
};

void SettingsTest::firstStartWritesNothingUntilTheLoopRuns() {
    Program p;
    p.load();
    QVERIFY(p.list.ring);
    QVERIFY(!p.options.screenSaverOff);
    QCOMPARE(p.options.tvPath, QString());
    QCOMPARE(p.options.tvTitle, QStringLiteral("XYZ"));
    QVERIFY(p.list.rows.isEmpty());
    QCOMPARE(p.list.row, -1);
    QVERIFY(p.list.shown.isEmpty());
    QVERIFY(p.SchedulerReady);
    QCOMPARE(p.tickStarts, 1);

    p.settings.SaveSettings();  // before the loop: gated
    QVERIFY(!QFile::exists(p.ini()));

    p.settings.AppRunning = true;
    p.settings.SaveSettings();
    QCOMPARE(p.iniBytes(), fixture("fresh.INI"));
}

void SettingsTest::loadsFileOfTheOtherPlatform() {
    Program p;
    p.writeIni(fixture("three-rules.INI"));
    // Showing rule 0 stores and saves through the editor; before the loop that writes nothing.
    p.list.onShow = [&](int) { p.settings.SaveSettings(); };
    p.start();
    QVERIFY(!p.list.ring);
    QVERIFY(p.options.screenSaverOff);
    QCOMPARE(p.options.tvPath, QStringLiteral("/opt/tv/tvviewer"));
    QCOMPARE(p.options.tvTitle, QStringLiteral("TV Viewer"));
    QCOMPARE(p.store.RuleCount, 3);
    QCOMPARE(p.list.rows, (QStringList{QStringLiteral("Утренний сигнал"), QStringLiteral("Новости"),
                                       QStringLiteral("Вечер - 2: кино; повтор")}));
    QCOMPARE(p.list.checks, (QList<bool>{true, true, false}));
    QCOMPARE(p.list.row, 0);
    QCOMPARE(p.list.shown, QList<int>{0});
    QCOMPARE(p.iniBytes(), fixture("three-rules.INI"));

    // Saving what was loaded gives the other platform's bytes back.
    p.settings.SaveSettings();
    QCOMPARE(p.iniBytes(), fixture("three-rules.INI"));
}

void SettingsTest::ruleCount_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("rules");
    QTest::addColumn<QString>("error");
    QTest::newRow("two") << "2" << 2 << QString();
    QTest::newRow("hex") << "$F" << 15 << QString();
    QTest::newRow("negative") << "-3" << 0 << QString();
    QTest::newRow("above the store") << "99" << 21 << QString();
    QTest::newRow("empty") << "" << 0 << "'' is not a valid integer value";
    QTest::newRow("letters") << "abc" << 0 << "'abc' is not a valid integer value";
    // Beyond any integer is still above the store: the first 21 load, with the notice.
    QTest::newRow("just beyond an integer") << "2147483648" << 21 << QString();
    QTest::newRow("far beyond an integer") << " +99999999999" << 21 << QString();
    QTest::newRow("far below an integer")
        << "-99999999999" << 0 << "'-99999999999' is not a valid integer value";
}

void SettingsTest::ruleCount() {
    QFETCH(QString, count);
    QFETCH(int, rules);
    QFETCH(QString, error);
    Program p;
    QStringEncoder cp1251("windows-1251");
    const QByteArray file =
        cp1251(QStringLiteral("[Main]\r\nRingOnEvent=0\r\n[TVConfig]\r\nTVTitle=T\r\n"
                              "[Scheduler]\r\nRightsAmount=%1\r\n"
                              "Right1=Одно,T,0800-0900,0:1111111,0,0,1:\r\n")
                   .arg(count));
    p.writeIni(file);
    const QString copyPath = p.ini() + QStringLiteral(".bak");
    // An unreadable count names the copy of the rules after the conversion's own message.
    QCOMPARE(loadError(p), error.isEmpty()
                               ? QString()
                               : error + QStringLiteral(".\n\nПравила из файла настроек сохранены "
                                                        "в копии: «%1».")
                                             .arg(copyPath));
    QCOMPARE(p.store.RuleCount, rules);
    QCOMPARE(p.list.rows.size(), rules);
    QVERIFY(!p.list.ring);  // read before the count in any case
    QCOMPARE(p.options.tvTitle, QStringLiteral("T"));
    // Rules the user adds after an unreadable count must still fire.
    QVERIFY(p.SchedulerReady);
    QCOMPARE(p.tickStarts, 1);
    if (rules > 0) QCOMPARE(p.list.rows[0], QStringLiteral("Одно"));
    if (rules > 1) QCOMPARE(p.store.Rules[rules - 1], NewRuleText(rules));

    // An unreadable count, or one the store cannot hold, must not cost the stored rules: a copy
    // keeps them, and the rules left out are told once.
    const bool overflow = rules == MaxRules;
    QCOMPARE(p.settings.LoadNotice,
             overflow ? QStringLiteral("Правил в файле настроек: %2, а программа держит не больше "
                                       "21. Загружены первые 21.\n\nВсе правила сохранены в "
                                       "копии: «%1».")
                            .arg(copyPath, count.trimmed())
                      : QString());
    QFile copy(copyPath);
    QCOMPARE(copy.exists(), !error.isEmpty() || overflow);
    if (copy.exists()) {
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), file);
    }
}

// A file saved by an editor that ends lines with CR alone.
void SettingsTest::crOnlyLineEndsReadAsLines() {
    Program p;
    p.writeIni(
        "[Main]\rRingOnEvent=0\r[TVConfig]\rTVTitle=T\r[Scheduler]\rRightsAmount=2\r"
        "Right1=A,T,0000-2359,0:1111111,0,0,1:\rRight2=B,F,0100-0200,0:1111111,0,0,1:\r");
    p.start();
    QCOMPARE(p.list.rows, (QStringList{"A", "B"}));
    QCOMPARE(p.list.checks, (QList<bool>{true, false}));
    QCOMPARE(p.options.tvTitle, QStringLiteral("T"));
    QVERIFY(!p.list.ring);
    p.settings.SaveSettings();
    QCOMPARE(p.value("Scheduler", "Right2"), QStringLiteral("B,F,0100-0200,0:1111111,0,0,1:"));
    QVERIFY(!p.iniBytes().contains("\r["));  // written back with CRLF
}

void SettingsTest::missingRuleKeysGetNewRules() {
    Program p;
    p.writeIni("[Scheduler]\r\nRightsAmount=3\r\nRight1=A,T,0000-2359,0:1111111,0,0,1:\r\n");
    p.start();
    QCOMPARE(p.list.rows, (QStringList{"A", "Правило 2", "Правило 3"}));
    QCOMPARE(p.list.checks, (QList<bool>{true, false, false}));
    p.settings.SaveSettings();
    QCOMPARE(p.value("Scheduler", "Right2"), NewRuleText(2));
    QCOMPARE(p.value("Scheduler", "Right3"), NewRuleText(3));
}

void SettingsTest::keysAboveTheCountStayUntouched() {
    Program p;
    p.writeIni("[Scheduler]\r\nRightsAmount=0\r\nRight1=Old,T,0000-2359,0:1111111,0,0,1:\r\n");
    p.start();
    QVERIFY(p.list.rows.isEmpty());
    p.settings.SaveSettings();
    QCOMPARE(p.value("Scheduler", "Right1"), QStringLiteral("Old,T,0000-2359,0:1111111,0,0,1:"));
    QCOMPARE(p.value("Scheduler", "RightsAmount"), QStringLiteral("0"));
}

void SettingsTest::deletedRuleShiftsOnNextSave() {
    Program p;
    p.writeIni(fixture("three-rules.INI"));
    p.start();
    const QString second = p.store.Rules[1], third = p.store.Rules[2];
    p.store.RuleActive[1] = true;
    p.store.DeleteRule(0);
    QCOMPARE(p.iniBytes(), fixture("three-rules.INI"));  // deleting saves nothing by itself
    QVERIFY(p.store.RuleActive[0]);
    p.settings.SaveSettings();
    QCOMPARE(p.value("Scheduler", "RightsAmount"), QStringLiteral("2"));
    QCOMPARE(p.value("Scheduler", "Right1"), second);
    QCOMPARE(p.value("Scheduler", "Right2"), third);
    QCOMPARE(p.value("Scheduler", "Right3"), third);  // unread from now on
}

void SettingsTest::oddRuleTexts() {
    Program p;
    p.writeIni(
        "[Scheduler]\nRightsAmount=3\nRight1=no commas at all\nRight2=lower,t,x\nRight3=,T\n");
    p.start();
    QCOMPARE(p.list.rows, (QStringList{"no commas at all", "lower", ""}));
    QCOMPARE(p.list.checks, (QList<bool>{false, false, true}));
    QCOMPARE(p.store.Rules[0], QStringLiteral("no commas at all"));
}

void SettingsTest::longRuleSavedWholeReadAs1023() {
    Program p;
    p.start();
    const QString rule =
        QStringLiteral("Длинное,T,0000-2359,0:1111111,0,0,1:/bin/echo ") + QString(1500, u'я');
    p.store.AppendRule();
    p.store.Rules[0] = rule;
    p.settings.SaveSettings();
    QVERIFY(p.iniBytes().contains(QByteArray(1500, '\xFF')));  // "я" in windows-1251

    Program again;
    QFile::copy(p.ini(), again.ini());
    again.start();
    QCOMPARE(again.store.Rules[0], rule.left(1023));
}

// A file an editor saved as UTF-8 holds characters windows-1251 has not, and a value longer
// than a read gives: the load tells, line by line, what a save would drop or cut; the first
// save that writes keeps the file as it was beside it, once.
void SettingsTest::savingLossesAreToldAndKept() {
    Program p;
    const QByteArray original =
        "\xEF\xBB\xBF[TVConfig]\r\nTVPath=/opt/" + QByteArray(1100, 't') +
        "\r\n[Scheduler]\r\nRightsAmount=1\r\nRight1=" +
        QStringLiteral("Café,T,0800-0900,0:1111111,0,0,1:/opt/café/run\r\n;über\r\n").toUtf8();
    p.writeIni(original);
    p.start();
    const QString bak = p.ini() + QStringLiteral(".bak");
    QCOMPARE(p.settings.LoadNotice,
             QStringLiteral("Сохранение изменит файл настроек %1:\n"
                            "— строка «TVPath» раздела [TVConfig]: строка длиннее 1023 знаков "
                            "будет обрезана;\n"
                            "— правило «Café» (Right1): знаков «é» нет в кодировке windows-1251, "
                            "они пропадут;\n"
                            "— строка «;über» раздела [Scheduler]: знаков «ü» нет в кодировке "
                            "windows-1251, они пропадут.\n\n"
                            "Прежний файл будет сохранён в копии «%2» перед первым сохранением.")
                 .arg(p.ini(), bak));
    QVERIFY(!QFile::exists(bak));  // nothing is lost until a save writes

    p.settings.SaveSettings();
    QFile copy(bak);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), original);
    QVERIFY(!p.iniBytes().startsWith("\xEF\xBB\xBF"));
    p.options.ringOnEvent = !p.options.ringOnEvent;
    p.settings.SaveSettings();
    QVERIFY(!QFile::exists(bak + u'2'));  // kept once

    // Read again, the file holds nothing more a save would lose.
    Program again;
    QFile::copy(p.ini(), again.ini());
    again.start();
    QCOMPARE(again.settings.LoadNotice, QString());
}

void SettingsTest::failedSaveRaisesAndKeepsMemory() {
    Program p;
    p.start();
    p.store.AppendRule();
    QVERIFY(QDir().mkdir(p.ini()));  // the settings file has become a folder
    try {
        p.settings.SaveSettings();
        QFAIL("the save must fail");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), QStringLiteral("Невозможно записать на ") + p.ini());
    }
    QCOMPARE(p.store.RuleCount, 1);
    QVERIFY(QDir().rmdir(p.ini()));
    p.settings.SaveSettings();
    QCOMPARE(p.value("Scheduler", "Right1"), NewRuleText(1));
}

void SettingsTest::startUpFaultsStillStartTheTick_data() {
    QTest::addColumn<QByteArray>("file");  // empty: a folder in the file's place
    QTest::addColumn<bool>("showFails");   // the editor cannot show rule 0
    QTest::addColumn<QString>("error");    // <ini> for the file's path
    QTest::addColumn<int>("rules");
    const QByteArray two =
        "[Scheduler]\r\nRightsAmount=2\r\nRight1=a,T,0800-0900,0:1111111,1:,1:x;5,1:\r\n"
        "Right2=b,T,0000-2359,0:1111111,0,0,1:/bin/true\r\n";
    QTest::newRow("rule 0 cannot be shown")
        << two << true << "'x' is not a valid integer value" << 2;
    QTest::newRow("a folder where the file is")
        << QByteArray() << false << "Невозможно прочитать <ini>" << 0;
}

// The load meets an error: it is reported (thrown), but only after the tick has started and
// the scheduler has been made ready, so that every rule that can fire still fires.
void SettingsTest::startUpFaultsStillStartTheTick() {
    QFETCH(QByteArray, file);
    QFETCH(bool, showFails);
    QFETCH(QString, error);
    Program p;
    if (file.isEmpty())
        QVERIFY(QDir().mkdir(p.ini()));
    else
        p.writeIni(file);
    if (showFails) p.list.onShow = [](int) { throw AppError("'x' is not a valid integer value"); };
    QCOMPARE(loadError(p), error.replace(QStringLiteral("<ini>"), p.ini()));
    QVERIFY(p.SchedulerReady);
    QCOMPARE(p.tickStarts, 1);
    QTEST(p.store.RuleCount, "rules");
}

// A settings file that is there but cannot be read at start is never written over in that run,
// not even once it has become readable: the next start reads it, rules and all.
void SettingsTest::unreadableFileIsNeverWrittenOver() {
    Program p;
    QVERIFY(QDir().mkdir(p.ini()));  // what stands there cannot be read as a file
    loadError(p);
    p.settings.AppRunning = true;
    QVERIFY(p.settings.unreadableAtStart());
    p.store.AppendRule();
    const QString refused = QStringLiteral("Невозможно записать на ") + p.ini();
    auto saveError = [&]() -> QString {
        try {
            p.settings.SaveSettings();
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    };
    QCOMPARE(saveError(), refused);
    QVERIFY(QFileInfo(p.ini()).isDir());

    // The user's file comes back; this run still leaves it alone.
    QVERIFY(QDir().rmdir(p.ini()));
    const QByteArray users = fixture("three-rules.INI");
    p.writeIni(users);
    QCOMPARE(saveError(), refused);
    QCOMPARE(p.iniBytes(), users);

    RuleStore store;
    UserOptions options;
    FakeRuleList list;
    LinuxSettingsLocation location;
    Settings next(store, options, p.dir.filePath(QStringLiteral("zorelik")), location);
    next.LoadSettings(list, {});
    QCOMPARE(store.RuleCount, 3);
    QVERIFY(!next.unreadableAtStart());
}

void SettingsTest::saveOfSameBytesLeavesFileAlone() {
    Program p;
    p.writeIni("[Main]\nRingOnEvent=1\n");  // LF lines: the first save rewrites them
    p.start();
    auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(p.ini()).constData(), &st) == 0 ? st.st_ino : 0;
    };
    p.settings.SaveSettings();
    const auto first = inode();
    QCOMPARE(p.iniBytes(), fixture("fresh.INI"));
    p.settings.SaveSettings();
    QCOMPARE(inode(), first);  // every save replaces the file, so the same inode means no write
    p.options.ringOnEvent = false;
    p.settings.SaveSettings();
    QVERIFY(inode() != first);
    QCOMPARE(p.value("Main", "RingOnEvent"), QStringLiteral("0"));
}

// A firing holds the save its showing asks for: nothing is written until SaveHeld, which
// writes once; with nothing owed (or owed and then made by another save) it writes nothing.
void SettingsTest::heldSaveWaitsForSaveHeld() {
    Program p;
    p.writeIni("[Main]\r\nRingOnEvent=1\r\n");
    p.start();
    p.options.ringOnEvent = false;
    p.settings.holdSaves(true);
    p.settings.SaveSettings();
    p.settings.SaveHeld();  // still held: nothing yet
    QCOMPARE(p.value("Main", "RingOnEvent"), QStringLiteral("1"));
    p.settings.holdSaves(false);
    p.settings.SaveHeld();
    QCOMPARE(p.value("Main", "RingOnEvent"), QStringLiteral("0"));

    p.options.ringOnEvent = true;
    p.settings.SaveHeld();  // nothing owed
    QCOMPARE(p.value("Main", "RingOnEvent"), QStringLiteral("0"));
    p.settings.holdSaves(true);
    p.settings.SaveSettings();
    p.settings.holdSaves(false);
    p.settings.SaveSettings();  // an edit's own save pays the debt
    QCOMPARE(p.value("Main", "RingOnEvent"), QStringLiteral("1"));
    p.options.ringOnEvent = false;
    p.settings.SaveHeld();
    QCOMPARE(p.value("Main", "RingOnEvent"), QStringLiteral("1"));
}

void SettingsTest::readOnlyFolderFallsBackToConfigHome() {
    QTemporaryDir installed, config;
    if (::mount("tmpfs", QFile::encodeName(installed.path()).constData(), "tmpfs", MS_RDONLY,
                "size=64k") != 0)
        QSKIP("mounting a read-only folder needs root");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    RuleStore store;
    UserOptions options;
    FakeRuleList list;
    LinuxSettingsLocation location;
    Settings settings(store, options, installed.filePath(QStringLiteral("zorelik")), location);
    const QString expected = config.filePath(QStringLiteral("zorelik/zorelik.INI"));
    QCOMPARE(settings.IniFileName(), expected);
    settings.LoadSettings(list, {});
    settings.AppRunning = true;
    settings.SaveSettings();
    QVERIFY(QFile::exists(expected));
    ::umount(QFile::encodeName(installed.path()).constData());
}

void SettingsTest::systemProgramFoldersUseConfigHome_data() {
    QTest::addColumn<QString>("exe");
    QTest::addColumn<bool>("beside");
    QTest::newRow("/usr/bin") << "/usr/bin/zorelik" << false;
    QTest::newRow("/usr/local/bin") << "/usr/local/bin/zorelik" << false;
    QTest::newRow("/bin") << "/bin/zorelik" << false;
    QTest::newRow("a writable folder") << "<tmp>/zorelik.exe" << true;
}

void SettingsTest::systemProgramFoldersUseConfigHome() {
    QFETCH(QString, exe);
    QFETCH(bool, beside);
    QTemporaryDir tmp, config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    exe.replace(QStringLiteral("<tmp>"), tmp.path());
    // Even root, who may write into /usr/bin, keeps an installed program's settings per user.
    QCOMPARE(SettingsFileFor(exe), beside ? tmp.filePath(QStringLiteral("zorelik.INI"))
                                          : config.filePath(QStringLiteral("zorelik/zorelik.INI")));
}

QTEST_APPLESS_MAIN(SettingsTest)
#include "tst_Settings.moc"
