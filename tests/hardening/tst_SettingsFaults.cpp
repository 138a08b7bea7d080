// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's surroundings go wrong while the program runs: the disk fills, the file
// becomes a folder, the folder turns read-only. Each time the user gets the program's
// "cannot write" error, and no rule is lost: once the fault is gone the next save writes
// everything and the next start loads it back. The file's place is decided at start.

#include "platform/linux/LinuxSettingsLocation.h"
#include "rules/AppError.h"
#include "rules/Profile.h"
#include "rules/Settings.h"
#include "support/FakeRuleList.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace zorelik;

namespace {

// The program installed in `folder`: its store, settings and the editor's side.
struct Program {
    explicit Program(const QString& folder) : exe(folder + QStringLiteral("/zorelik")) {}
    QString exe;
    RuleStore store;
    UserOptions options;
    test::FakeRuleList list;
    LinuxSettingsLocation location;
    Settings settings{store, options, exe, location};

    void start() { test::StartLikeTheProgram(settings, list); }
    // An edit in the editor: a rule changes, and the change is saved at once.
    QString saveError() {
        try {
            settings.SaveSettings();
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }
    QStringList rules() const {
        QStringList out;
        for (int i = 0; i < store.RuleCount; ++i) out << store.Rules[i];
        return out;
    }
};

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fills the file system that holds `folder` to the last byte.
}  // namespace

class SettingsFaultsTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void failedSaveKeepsEverything_data();
    void failedSaveKeepsEverything();
    void readOnlyFolderFailsTheSave();
    void placeDecidedAtStart_data();
    void placeDecidedAtStart();

  private:
    std::unique_ptr<QTemporaryDir> base_;
};

void SettingsFaultsTest::init() {
    if (::geteuid() != 0) QSKIP("mounting a file system needs root");
    base_ = std::make_unique<QTemporaryDir>();
    QDir(base_->path()).mkpath(QStringLiteral("app"));
    QDir(base_->path()).mkpath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", base_->filePath(QStringLiteral("config")).toUtf8());
}

enum class Fault { DiskFull, FileBecameFolder, NowhereWritable };

void SettingsFaultsTest::failedSaveKeepsEverything_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("oldFileKept");
    QTest::addColumn<QString>("failingFile");  // relative to the base folder
    QTest::newRow("disk full") << Fault::DiskFull << true << "app/zorelik.INI";
    QTest::newRow("file replaced by a folder")
        << Fault::FileBecameFolder << false << "app/zorelik.INI";
    // The folder turns read-only (the config folder too): the save fails where the file is.
    QTest::newRow("nowhere writable") << Fault::NowhereWritable << true << "app/zorelik.INI";
}

void SettingsFaultsTest::failedSaveKeepsEverything() {
    QFETCH(Fault, fault);
    QFETCH(bool, oldFileKept);
    QFETCH(QString, failingFile);
    const QString app = base_->filePath(QStringLiteral("app"));
    const QString config = base_->filePath(QStringLiteral("config"));
    test::TmpfsMount appFs(app, "size=64k");
    QVERIFY(appFs.ok());
    test::TmpfsMount configFs(config, "size=64k");
    QVERIFY(configFs.ok());

    Program p(app);
    const QString ini = app + QStringLiteral("/zorelik.INI");
    p.start();
    for (int i = 0; i < 3; ++i) p.store.AppendRule();
    QCOMPARE(p.saveError(), QString());
    const QByteArray saved = contents(ini);
    QVERIFY(!saved.isEmpty());

    // The user goes on editing: the rules grow long, and every change is saved.
    for (int i = 0; i < 21 - 3; ++i) p.store.AppendRule();
    for (int i = 0; i < p.store.RuleCount; ++i)
        p.store.Rules[i] += QStringLiteral("/usr/bin/player --list ") + QString(900, u'ф');
    const QStringList edited = p.rules();

    switch (fault) {
        case Fault::DiskFull:
            test::FillUp(app);
            break;
        case Fault::FileBecameFolder:
            QVERIFY(QFile::remove(ini));
            QVERIFY(QDir().mkdir(ini));
            break;
        case Fault::NowhereWritable:
            QVERIFY(appFs.setReadOnly(true));
            QVERIFY(configFs.setReadOnly(true));
            break;
    }
    QCOMPARE(p.saveError(),
             QStringLiteral("Невозможно записать на ") + base_->filePath(failingFile));
    QCOMPARE(p.rules(), edited);
    if (oldFileKept) QCOMPARE(contents(ini), saved);
    // The failed save took its temporary file with it.
    QCOMPARE(QDir(app).entryList({QStringLiteral("*.saving*")}, QDir::AllEntries | QDir::System),
             QStringList());

    switch (fault) {
        case Fault::DiskFull:
            QVERIFY(QFile::remove(app + QStringLiteral("/filler")));
            break;
        case Fault::FileBecameFolder:
            QVERIFY(QDir().rmdir(ini));
            break;
        case Fault::NowhereWritable:
            QVERIFY(appFs.setReadOnly(false));
            QVERIFY(configFs.setReadOnly(false));
            break;
    }
    QCOMPARE(p.saveError(), QString());
    Program restarted(app);
    restarted.start();
    QCOMPARE(restarted.rules(), edited);
}

// A folder that turns read-only while the program runs: the next save fails with the
// program's message, and no copy of the rules appears elsewhere (a later start would read
// it in place of the real file). Writable again, the next save lands in the same file.
void SettingsFaultsTest::readOnlyFolderFailsTheSave() {
    const QString app = base_->filePath(QStringLiteral("app"));
    test::TmpfsMount appFs(app, "size=64k");
    QVERIFY(appFs.ok());
    Program p(app);
    const QString ini = app + QStringLiteral("/zorelik.INI");
    p.start();
    p.store.AppendRule();
    p.options.tvTitle = QStringLiteral("TV Viewer");
    QCOMPARE(p.saveError(), QString());

    QVERIFY(appFs.setReadOnly(true));
    p.store.AppendRule();
    SetRuleEnabled(p.store.Rules[1], true);
    QCOMPARE(p.saveError(), QStringLiteral("Невозможно записать на ") + ini);
    QCOMPARE(p.settings.IniFileName(), ini);
    QVERIFY(!QFile::exists(base_->filePath(QStringLiteral("config/zorelik/zorelik.INI"))));

    QVERIFY(appFs.setReadOnly(false));
    QCOMPARE(p.saveError(), QString());
    Program restarted(app);
    restarted.start();
    QCOMPARE(restarted.settings.IniFileName(), ini);
    QCOMPARE(restarted.rules(), p.rules());
    QCOMPARE(restarted.options.tvTitle, QStringLiteral("TV Viewer"));
}

void SettingsFaultsTest::placeDecidedAtStart_data() {
    QTest::addColumn<bool>("perUserFileFirst");  // the per-user file exists before the start
    QTest::newRow("INI beside, none per user") << false;
    QTest::newRow("both, the per-user file wins") << true;
}

// The program lies in a folder the user cannot write, with a zorelik.INI beside it (brought
// along, or left by an earlier portable use). It is read; saves go to the per-user file, which
// from then on is the one every start reads. The copy beside is never written.
void SettingsFaultsTest::placeDecidedAtStart() {
    QFETCH(bool, perUserFileFirst);
    const QString app = base_->filePath(QStringLiteral("app"));
    const QString beside = app + QStringLiteral("/zorelik.INI");
    const QString perUser = base_->filePath(QStringLiteral("config/zorelik/zorelik.INI"));
    test::TmpfsMount appFs(app, "size=64k");
    QVERIFY(appFs.ok());
    const QByteArray besideBytes =
        "; brought along\r\n[Scheduler]\r\nRightsAmount=1\r\n"
        "Right1=Beside,T,0700-0800,0:1111111,0,0,1:\r\n[Other]\r\nKeep=1\r\n";
    {
        QFile f(beside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(besideBytes);
    }
    if (perUserFileFirst) {
        QVERIFY(QDir().mkpath(QFileInfo(perUser).absolutePath()));
        QVERIFY(WriteProfileString(u"Scheduler", u"RightsAmount", QStringLiteral("1"), perUser));
        QVERIFY(WriteProfileString(u"Scheduler", u"Right1",
                                   QStringLiteral("PerUser,F,0900-1000,0:1111111,0,0,1:"),
                                   perUser));
    }
    QVERIFY(appFs.setReadOnly(true));

    Program p(app);
    p.start();
    QCOMPARE(p.settings.IniFileName(), perUser);
    QCOMPARE(p.rules(),
             QStringList{perUserFileFirst ? QStringLiteral("PerUser,F,0900-1000,0:1111111,0,0,1:")
                                          : QStringLiteral("Beside,T,0700-0800,0:1111111,0,0,1:")});
    p.store.AppendRule();
    QCOMPARE(p.saveError(), QString());
    QCOMPARE(ReadProfileString(u"Scheduler", u"RightsAmount", {}, perUser), QStringLiteral("2"));
    if (!perUserFileFirst)  // the copy's other lines came along
        QCOMPARE(ReadProfileString(u"Other", u"Keep", {}, perUser), QStringLiteral("1"));

    // The next start reads the per-user file, with the copy still beside the program.
    Program restarted(app);
    restarted.start();
    QCOMPARE(restarted.rules(), p.rules());
    QFile f(beside);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), besideBytes);
}

QTEST_APPLESS_MAIN(SettingsFaultsTest)
#include "tst_SettingsFaults.moc"
