// SPDX-License-Identifier: GPL-3.0-or-later
// Someone who can write in the folder of a file the program saves (the TV program's folder may
// be shared) plants things where a save puts its temporary file, or links the file itself to
// one of the user's files. A save never writes through what was planted and never replaces a
// file it could not read; it leaves nothing behind when it fails.

#include "rules/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>

using namespace zorelik;

namespace {

constexpr uid_t Nobody = 65534;

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray enc(const QString& s) {
    return QFile::encodeName(s);
}

// What a save left in the folder besides the files the test made.
QStringList temporaries(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.saving-*")},
                                  QDir::AllEntries | QDir::System | QDir::Hidden);
}

// Runs `step` in a child process as the user nobody; true when it returned true there.
bool asNobody(const std::function<bool()>& step) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(3);
        _exit(step() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The one writer each file of the program has.
enum class Writer { Settings, HandOver };

bool writeWith(Writer w, const QString& path) {
    if (w == Writer::HandOver)
        return WriteProfileString(u"MainTVCtl", u"InitCh", QStringLiteral("7"), path);
    ProfileFile f = ProfileFile::load(path);
    f.write(u"Scheduler", u"RightsAmount", QStringLiteral("0"));
    return f.save(path);
}

QByteArray written(Writer w) {
    return w == Writer::HandOver ? QByteArrayLiteral("[MainTVCtl]\r\nInitCh=7\r\n")
                                 : QByteArrayLiteral("[Scheduler]\r\nRightsAmount=0\r\n");
}

enum class Plant { LinkToVictim, Fifo, Leftover };

// How a file and its folder were set up, for OthersCanChange.
enum class Setup {
    OwnFile,
    NoFile,
    OwnFileOwnGroupWritable,
    OwnLinkToOwnFile,
    SharedFolder,  // mode 1777
    FileWritableByAll,
    OthersFile,
    OthersFolder,
    FileWritableByOthersGroup,
    OthersLink,
};

}  // namespace

class PlantedSavesTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void plantedAtTheOldTemporaryName_data();
    void plantedAtTheOldTemporaryName();
    void newFileIsPrivate();
    void handOverLink_data();
    void handOverLink();
    void unreadableHandOverIsKept();
    void othersCanChange_data();
    void othersCanChange();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString folder_;
};

void PlantedSavesTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    folder_ = dir_->path();
}

void PlantedSavesTest::plantedAtTheOldTemporaryName_data() {
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Plant>("plant");
    for (const auto& [name, w] :
         {std::pair{"settings", Writer::Settings}, std::pair{"hand-over", Writer::HandOver}}) {
        QTest::addRow("%s: link to the user's file", name) << w << Plant::LinkToVictim;
        QTest::addRow("%s: fifo", name) << w << Plant::Fifo;
        QTest::addRow("%s: leftover of a crash", name) << w << Plant::Leftover;
    }
}

void PlantedSavesTest::plantedAtTheOldTemporaryName() {
    QFETCH(Writer, writer);
    QFETCH(Plant, plant);
    const QString file = folder_ + QStringLiteral("/TV.MSG");
    const QString planted = file + QStringLiteral(".saving");
    const QString victim = folder_ + QStringLiteral("/victim");
    const QByteArray precious = "the user's own file\n";
    QVERIFY(put(victim, precious));
    int reader = -1;
    switch (plant) {
        case Plant::LinkToVictim:
            QVERIFY(::symlink(enc(victim).constData(), enc(planted).constData()) == 0);
            break;
        case Plant::Fifo:
            QVERIFY(::mkfifo(enc(planted).constData(), 0666) == 0);
            // A reader at the other end, so that a save that opens it does not hang.
            reader = ::open(enc(planted).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
            break;
        case Plant::Leftover:
            QVERIFY(put(planted, "half a file"));
            break;
    }

    QVERIFY(writeWith(writer, file));
    if (reader >= 0) ::close(reader);
    QCOMPARE(contents(file), written(writer));
    QCOMPARE(contents(victim), precious);
    struct stat st {};
    QVERIFY(::lstat(enc(planted).constData(), &st) == 0);
    if (plant == Plant::LinkToVictim) QVERIFY(S_ISLNK(st.st_mode));
    if (plant == Plant::Fifo) QVERIFY(S_ISFIFO(st.st_mode));
    if (plant == Plant::Leftover) QCOMPARE(contents(planted), QByteArray("half a file"));
    QCOMPARE(temporaries(folder_), QStringList());
}

// A file the program creates is the user's alone, whatever the umask; an existing one keeps
// its permissions.
void PlantedSavesTest::newFileIsPrivate() {
    const mode_t before = ::umask(0);
    const QString fresh = folder_ + QStringLiteral("/fresh.INI");
    const QString shared = folder_ + QStringLiteral("/shared.INI");
    QVERIFY(put(shared, "[S]\r\n"));
    QVERIFY(::chmod(enc(shared).constData(), 0640) == 0);
    const bool ok = writeWith(Writer::Settings, fresh) && writeWith(Writer::Settings, shared);
    ::umask(before);
    QVERIFY(ok);
    struct stat st {};
    QVERIFY(::stat(enc(fresh).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QVERIFY(::stat(enc(shared).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
}

void PlantedSavesTest::handOverLink_data() {
    QTest::addColumn<bool>("linkIsMine");
    QTest::newRow("the user's own link") << true;
    QTest::newRow("another user's link") << false;
}

// The hand-over file is a link: the user's own link is written through (the file it leads to
// gets the channel, the link stays); another user's is neither followed nor replaced.
void PlantedSavesTest::handOverLink() {
    QFETCH(bool, linkIsMine);
    if (!linkIsMine && ::geteuid() != 0) QSKIP("giving a link to another user needs root");
    QVERIFY(QDir(folder_).mkdir(QStringLiteral("real")));
    const QString target = folder_ + QStringLiteral("/real/TV.MSG");
    const QByteArray before = "[Other]\r\nKeep=1\r\n";
    QVERIFY(put(target, before));
    const QString link = folder_ + QStringLiteral("/TV.MSG");
    QVERIFY(::symlink("real/TV.MSG", enc(link).constData()) == 0);
    if (!linkIsMine) QVERIFY(::lchown(enc(link).constData(), Nobody, Nobody) == 0);

    QCOMPARE(WriteProfileString(u"MainTVCtl", u"InitCh", QStringLiteral("7"), link), linkIsMine);
    struct stat st {};
    QVERIFY(::lstat(enc(link).constData(), &st) == 0);
    QVERIFY(S_ISLNK(st.st_mode));
    QCOMPARE(contents(target),
             linkIsMine ? before + QByteArray("[MainTVCtl]\r\nInitCh=7\r\n") : before);
    QCOMPARE(temporaries(folder_), QStringList());
    QCOMPARE(temporaries(folder_ + QStringLiteral("/real")), QStringList());
}

// A hand-over file the user cannot read (the TV program's, with its own sections) is not
// replaced by one that holds only the channel.
void PlantedSavesTest::unreadableHandOverIsKept() {
    if (::geteuid() != 0) QSKIP("acting as another user needs root");
    QVERIFY(::chmod(enc(folder_).constData(), 0755) == 0);
    const QString tv = folder_ + QStringLiteral("/tv");
    QVERIFY(QDir(folder_).mkdir(QStringLiteral("tv")));
    QVERIFY(::chown(enc(tv).constData(), Nobody, Nobody) == 0);
    const QString file = tv + QStringLiteral("/TV.MSG");
    const QByteArray before = "[MainTVCtl]\r\nInitCh=3\r\n[Tuner]\r\nBand=2\r\n";
    QVERIFY(put(file, before));
    QVERIFY(::chown(enc(file).constData(), Nobody, Nobody) == 0);
    QVERIFY(::chmod(enc(file).constData(), 0200) == 0);  // write-only

    // The folder is the user's to write in: a new hand-over file is written there.
    QVERIFY(asNobody([&] { return writeWith(Writer::HandOver, tv + QStringLiteral("/New.MSG")); }));
    QVERIFY(!asNobody([&] { return writeWith(Writer::HandOver, file); }));
    QCOMPARE(contents(file), before);
    QCOMPARE(temporaries(tv), QStringList());
}

void PlantedSavesTest::othersCanChange_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("needsRoot");
    QTest::addColumn<bool>("others");
    QTest::newRow("the user's file in the user's folder") << Setup::OwnFile << false << false;
    QTest::newRow("no file yet") << Setup::NoFile << false << false;
    QTest::newRow("writable by the user's own group")
        << Setup::OwnFileOwnGroupWritable << false << false;
    QTest::newRow("the user's link to the user's file")
        << Setup::OwnLinkToOwnFile << false << false;
    QTest::newRow("in a world-writable folder (1777)") << Setup::SharedFolder << false << true;
    QTest::newRow("writable by everyone") << Setup::FileWritableByAll << false << true;
    QTest::newRow("another user's file") << Setup::OthersFile << true << true;
    QTest::newRow("in another user's folder") << Setup::OthersFolder << true << true;
    QTest::newRow("writable by another group") << Setup::FileWritableByOthersGroup << true << true;
    QTest::newRow("another user's link") << Setup::OthersLink << true << true;
}

// Who besides the user (and root) could have put in, or can change, what a file holds.
void PlantedSavesTest::othersCanChange() {
    QFETCH(Setup, setup);
    QFETCH(bool, needsRoot);
    QFETCH(bool, others);
    if (needsRoot && ::geteuid() != 0) QSKIP("giving a file to another user needs root");
    QString folder = folder_ + QStringLiteral("/f");
    QVERIFY(QDir().mkdir(folder));
    QString file = folder + QStringLiteral("/zorelik.INI");
    if (setup != Setup::NoFile) QVERIFY(put(file, "[S]\r\n"));
    QVERIFY(::chmod(enc(file).constData(), 0644) == 0 || setup == Setup::NoFile);
    const QByteArray f = enc(file);
    switch (setup) {
        case Setup::OwnFile:
        case Setup::NoFile:
            break;
        case Setup::OwnFileOwnGroupWritable:
            QVERIFY(::chown(f.constData(), ::getuid(), ::getgid()) == 0);
            QVERIFY(::chmod(f.constData(), 0664) == 0);
            break;
        case Setup::OwnLinkToOwnFile:
        case Setup::OthersLink: {
            const QString link = folder + QStringLiteral("/link.INI");
            QVERIFY(::symlink("zorelik.INI", enc(link).constData()) == 0);
            if (setup == Setup::OthersLink)
                QVERIFY(::lchown(enc(link).constData(), Nobody, Nobody) == 0);
            file = link;
            break;
        }
        case Setup::SharedFolder:
            QVERIFY(::chmod(enc(folder).constData(), 01777) == 0);
            break;
        case Setup::FileWritableByAll:
            QVERIFY(::chmod(f.constData(), 0666) == 0);
            break;
        case Setup::OthersFile:
            QVERIFY(::chown(f.constData(), Nobody, Nobody) == 0);
            break;
        case Setup::OthersFolder:
            QVERIFY(::chown(enc(folder).constData(), Nobody, Nobody) == 0);
            break;
        case Setup::FileWritableByOthersGroup:
            QVERIFY(::chown(f.constData(), ::getuid(), Nobody) == 0);
            QVERIFY(::chmod(f.constData(), 0664) == 0);
            break;
    }
    QCOMPARE(OthersCanChange(file), others);
    // Such a file is not written either.
    if (others && setup != Setup::NoFile) {
        const QByteArray before = contents(file);
        QVERIFY(!WriteProfileString(u"MainTVCtl", u"InitCh", QStringLiteral("7"), file));
        QCOMPARE(contents(file), before);
    }
}

QTEST_APPLESS_MAIN(PlantedSavesTest)
#include "tst_PlantedSaves.moc"
