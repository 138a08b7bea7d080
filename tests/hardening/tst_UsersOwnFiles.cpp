// SPDX-License-Identifier: GPL-3.0-or-later
// The real program trusts only the user's own files and keeps what they hold. A settings file
// another user planted beside a copy of the program in a shared folder is not read (its rule's
// program never runs as the user), nor are a placement file or a hand-over folder others can
// change; two copies of the program on the same settings file are one instance; a save writes
// through the user's own link; what a save would cut or drop is told and the file kept as it
// was; a huge rule count loads the first rules; a quoted program path with a blank starts, a
// program that cannot start is named; the X server's end gives the status the manual page
// lists. Runs in a mount namespace of its own with a private /tmp when root.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <memory>

namespace {

constexpr uid_t Nobody = 65534;

QByteArray enc(const QString& s) {
    return QFile::encodeName(s);
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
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

// A rule due all day, without a signal, whose action runs `command`.
QByteArray dueRule(int n, const QByteArray& name, const QByteArray& command) {
    return "Right" + QByteArray::number(n) + '=' + name +
           ",T,0000-2359,0:1111111,0,0,1:" + command + "\r\n";
}

// No window holds after 23:59:00, the latest end there is.
void waitOutLastMinute() {
    while (QTime::currentTime() >= QTime(23, 58, 50)) QTest::qWait(500);
}

// One start of the real program, from a copy at `exe`, with its own runtime folder and
// per-user settings under `home`, on the offscreen platform unless told otherwise.
class Run {
  public:
    Run(const QString& exe, const QString& home, QProcessEnvironment extra = {}) {
        QDir().mkpath(home + QStringLiteral("/runtime"));
        ::chmod(enc(home + QStringLiteral("/runtime")).constData(), 0700);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        for (const QString& k : extra.keys()) env.insert(k, extra.value(k));
        p.setProcessEnvironment(env);
        p.start(exe, {});
        p.waitForStarted();
    }
    ~Run() {
        if (p.state() == QProcess::NotRunning) return;
        p.kill();
        p.waitForFinished(5000);
    }
    // Everything on stderr so far.
    QString errors() {
        err += p.readAllStandardError();
        return QString::fromUtf8(err);
    }
    bool endByTerm() {
        ::kill(pid_t(p.processId()), SIGTERM);
        return p.waitForFinished(10000);
    }
    QProcess p;
    QByteArray err;
};

bool socketIn(const QString& home) {
    return !QDir(home + QStringLiteral("/runtime"))
                .entryList({QStringLiteral("*.sock")}, QDir::System)
                .isEmpty();
}

}  // namespace

class UsersOwnFilesTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void plantedSettingsBesideAreNotRead();
    void othersPlacementFileIsLeftAlone();
    void handOverInSharedFolderIsRefused();
    void twoCopiesOneSettingsFileOneInstance();
    void saveWritesThroughOwnLink();
    void lossySaveIsToldAndKept();
    void hugeRuleCountLoadsTheFirstRules();
    void quotedProgramStartsMissingIsNamed();
    void xServerGoneStatusIsInTheManual();

  private:
    bool root_ = false;
    QString exe_;     // the program as built
    QString source_;  // the source tree
};

void UsersOwnFilesTest::initTestCase() {
    exe_ = QStringLiteral(ZORELIK_BUILD_DIR "/zorelik");
    source_ = QStringLiteral(ZORELIK_SOURCE_DIR);
    root_ = geteuid() == 0;
    if (!root_) return;
    // The build and the source, held open before the private /tmp can hide them (a checkout
    // under /tmp); the descriptors live as long as the test.
    const int build = open(ZORELIK_BUILD_DIR, O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int source = open(ZORELIK_SOURCE_DIR, O_PATH | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(build >= 0 && source >= 0);
    exe_ = QStringLiteral("/proc/self/fd/%1/zorelik").arg(build);
    source_ = QStringLiteral("/proc/self/fd/%1").arg(source);
    // A /tmp of our own, so that a shared folder made here touches no other program.
    QVERIFY(unshare(CLONE_NEWNS) == 0);
    QVERIFY(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
    QVERIFY(mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0);
}

// A copy of the program in a world-writable folder (mode 1777); another user plants
// zorelik.INI beside it with a rule that runs their command. The user starts the copy: the
// planted rule never fires, the program names the file, and the per-user file is used.
void UsersOwnFilesTest::plantedSettingsBesideAreNotRead() {
    if (!root_) QSKIP("planting a file as another user needs root");
    const QString shared = QStringLiteral("/tmp/shared");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(enc(shared).constData(), 01777) == 0);
    const QString exe = shared + QStringLiteral("/zorelik");
    QVERIFY(QFile::copy(exe_, exe));
    const QString planted = shared + QStringLiteral("/zorelik.INI");
    const QString theirs = shared + QStringLiteral("/their-command-ran");
    waitOutLastMinute();
    QVERIFY(asNobody([&] {
        return put(planted, "[Scheduler]\r\nRightsAmount=1\r\n" +
                                dueRule(1, "Planted", "/bin/touch " + enc(theirs)));
    }));
    QTemporaryDir home;
    const QString ours = home.filePath(QStringLiteral("own-rule-ran"));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("config/zorelik"))));
    QVERIFY(
        put(home.filePath(QStringLiteral("config/zorelik/zorelik.INI")),
            "[Scheduler]\r\nRightsAmount=1\r\n" + dueRule(1, "Own", "/bin/touch " + enc(ours))));

    Run run(exe, home.path());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ours), 15000);
    QTest::qWait(1500);  // the planted rule, were it read, has fired by now
    QVERIFY2(!QFile::exists(theirs), "another user's rule ran as this user");
    QTRY_VERIFY_WITH_TIMEOUT(run.errors().contains(planted), 5000);
    QCOMPARE(run.p.state(), QProcess::Running);
    struct stat st {};
    QVERIFY(::lstat(enc(planted).constData(), &st) == 0);
    QCOMPARE(st.st_uid, Nobody);  // never written over either
}

// The windows' placement file belongs to another user: it is neither read nor replaced when
// the program ends.
void UsersOwnFilesTest::othersPlacementFileIsLeftAlone() {
    if (!root_) QSKIP("giving a file to another user needs root");
    QTemporaryDir program, home;
    const QString exe = program.filePath(QStringLiteral("zorelik"));
    QVERIFY(QFile::copy(exe_, exe));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    const QString placement = home.filePath(QStringLiteral("config/zorelik.INI"));
    const QByteArray before = "[TForm1]\r\nNormPos=10,10,600,400\r\n";
    QVERIFY(put(placement, before));
    QVERIFY(::chown(enc(placement).constData(), Nobody, Nobody) == 0);

    Run run(exe, home.path());
    QTRY_VERIFY_WITH_TIMEOUT(socketIn(home.path()), 10000);
    QTest::qWait(1500);
    QVERIFY(run.endByTerm());
    struct stat st {};
    QVERIFY(::lstat(enc(placement).constData(), &st) == 0);
    QCOMPARE(st.st_uid, Nobody);
    QCOMPARE(contents(placement), before);
    QVERIFY2(run.errors().contains(placement), qPrintable(run.errors()));
}

// The TV program lies in a folder others can write: the channel is not handed over there,
// the TV program is not started, and the user is told which file.
void UsersOwnFilesTest::handOverInSharedFolderIsRefused() {
    if (!root_) QSKIP("a shared folder of its own needs the private /tmp, which needs root");
    const QString shared = QStringLiteral("/tmp/tv-shared");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(enc(shared).constData(), 01777) == 0);
    const QString tv = shared + QStringLiteral("/tuner");
    const QString started = shared + QStringLiteral("/tuner-started");
    QVERIFY(put(tv, "#!/bin/sh\ntouch " + enc(started) + "\n"));
    QVERIFY(::chmod(enc(tv).constData(), 0755) == 0);
    QTemporaryDir program;
    const QString exe = program.filePath(QStringLiteral("zorelik"));
    QVERIFY(QFile::copy(exe_, exe));
    const QString fired = program.filePath(QStringLiteral("other-rule-ran"));
    waitOutLastMinute();
    QVERIFY(put(program.filePath(QStringLiteral("zorelik.INI")),
                "[TVConfig]\r\nTVPath=" + enc(tv) +
                    "\r\nTVTitle=Tuner\r\n[Scheduler]\r\nRightsAmount=2\r\n"
                    "Right1=News,T,0000-2359,0:1111111,0,0,0:7\r\n" +
                    dueRule(2, "Other", "/bin/touch " + enc(fired))));

    Run run(exe, program.path());
    const QString handOver = shared + QStringLiteral("/tuner.MSG");
    QTRY_VERIFY_WITH_TIMEOUT(run.errors().contains(handOver), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 15000);  // the other rules go on
    QVERIFY(!QFile::exists(handOver));
    QVERIFY(!QFile::exists(started));
}

// Two copies of the program in two read-only folders use the same per-user settings file: the
// second start brings the first up and ends, so the rules fire once.
void UsersOwnFilesTest::twoCopiesOneSettingsFileOneInstance() {
    if (!root_) QSKIP("read-only folders root cannot write need a read-only mount");
    QTemporaryDir programs, home;
    const QByteArray at = enc(programs.path());
    QVERIFY(mount("tmpfs", at.constData(), "tmpfs", 0, "size=96m,mode=0700") == 0);
    struct Unmount {
        QByteArray at;
        ~Unmount() { umount2(at.constData(), MNT_DETACH); }
    } unmount{at};
    for (const char* copy : {"a", "b"}) {
        QVERIFY(QDir(programs.path()).mkdir(QLatin1String(copy)));
        QVERIFY(QFile::copy(
            exe_, programs.path() + u'/' + QLatin1String(copy) + QStringLiteral("/zorelik")));
    }
    QVERIFY(mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);

    Run first(programs.path() + QStringLiteral("/a/zorelik"), home.path());
    QTRY_VERIFY_WITH_TIMEOUT(socketIn(home.path()), 10000);
    Run second(programs.path() + QStringLiteral("/b/zorelik"), home.path());
    QVERIFY2(second.p.waitForFinished(10000), "a second instance runs on the same settings");
    QCOMPARE(second.p.exitCode(), 0);
    QCOMPARE(first.p.state(), QProcess::Running);
}

// The settings file is the user's own link into a folder of dotfiles: the save goes to the
// file it leads to, and the link stays a link.
void UsersOwnFilesTest::saveWritesThroughOwnLink() {
    QTemporaryDir program;
    const QString exe = program.filePath(QStringLiteral("zorelik"));
    QVERIFY(QFile::copy(exe_, exe));
    QVERIFY(QDir(program.path()).mkdir(QStringLiteral("dotfiles")));
    const QString target = program.filePath(QStringLiteral("dotfiles/zorelik.INI"));
    const QString link = program.filePath(QStringLiteral("zorelik.INI"));
    const QString fired = program.filePath(QStringLiteral("fired"));
    waitOutLastMinute();
    // LF line ends: the firing's save has bytes to change (CRLF).
    QVERIFY(put(target,
                "[Scheduler]\nRightsAmount=1\nRight1=Due,T,0000-2359,0:1111111,0,0,1:"
                "/bin/touch " +
                    enc(fired) + "\n"));
    QVERIFY(::symlink("dotfiles/zorelik.INI", enc(link).constData()) == 0);

    Run run(exe, program.path());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(contents(target).contains("\r\n"), 5000);
    struct stat st {};
    QVERIFY(::lstat(enc(link).constData(), &st) == 0);
    QVERIFY2(S_ISLNK(st.st_mode), "the save replaced the user's link with a file");
    QVERIFY(contents(target).startsWith("[Scheduler]\r\nRightsAmount=1\r\n"));
}

// A UTF-8 file (with its byte-order mark) whose rule names hold é and ü, and a rule line of
// 70 KB: the program tells once, by rule, what a save would drop and cut, and the first save
// keeps the file as it was in zorelik.INI.bak.
void UsersOwnFilesTest::lossySaveIsToldAndKept() {
    QTemporaryDir program;
    const QString exe = program.filePath(QStringLiteral("zorelik"));
    QVERIFY(QFile::copy(exe_, exe));
    const QString ini = program.filePath(QStringLiteral("zorelik.INI"));
    const QString fired = program.filePath(QStringLiteral("fired"));
    waitOutLastMinute();
    const QByteArray original =
        "\xEF\xBB\xBF[Scheduler]\r\nRightsAmount=2\r\n" +
        dueRule(1, QStringLiteral("Café Müller").toUtf8(), "/bin/touch " + enc(fired)) +
        "Right2=Long,F,0000-2359,0:1111111,0,0,1:/bin/true " + QByteArray(70000, 'x') + "\r\n";
    QVERIFY(put(ini, original));

    Run run(exe, program.path());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ini + QStringLiteral(".bak")), 5000);
    QCOMPARE(contents(ini + QStringLiteral(".bak")), original);
    QVERIFY(!contents(ini).startsWith("\xEF\xBB\xBF"));  // the save did happen
    QTest::qWait(500);
    const QString told = run.errors();
    QCOMPARE(told.count(QStringLiteral("a save would change")), 1);
    QVERIFY2(told.contains(QStringLiteral("«Café Müller» (Right1)")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("«Long» (Right2)")), qPrintable(told));
    QVERIFY(told.contains(QStringLiteral("1023")));
}

// RightsAmount=99999999999 is above the store, not unreadable: the first 21 rules load (and
// fire), with the notice and a copy of the file.
void UsersOwnFilesTest::hugeRuleCountLoadsTheFirstRules() {
    QTemporaryDir program;
    const QString exe = program.filePath(QStringLiteral("zorelik"));
    QVERIFY(QFile::copy(exe_, exe));
    const QString ini = program.filePath(QStringLiteral("zorelik.INI"));
    const QString fired = program.filePath(QStringLiteral("fired"));
    waitOutLastMinute();
    QVERIFY(put(ini, "[Scheduler]\r\nRightsAmount=99999999999\r\n" +
                         dueRule(1, "First", "/bin/touch " + enc(fired))));
    Run run(exe, program.path());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 15000);
    QVERIFY(QFile::exists(ini + QStringLiteral(".bak")));
}

// "/path/my dir/touch" in double quotes is the program, whole; a program that cannot start is
// named whole on standard error (and in the window's status line).
void UsersOwnFilesTest::quotedProgramStartsMissingIsNamed() {
    QTemporaryDir program;
    const QString exe = program.filePath(QStringLiteral("zorelik"));
    QVERIFY(QFile::copy(exe_, exe));
    QVERIFY(QDir(program.path()).mkdir(QStringLiteral("my dir")));
    const QString spaced = program.filePath(QStringLiteral("my dir/touch"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/touch"), spaced));
    const QString fired = program.filePath(QStringLiteral("fired"));
    const QString missing = program.filePath(QStringLiteral("no dir/prog.sh"));
    waitOutLastMinute();
    QVERIFY(put(program.filePath(QStringLiteral("zorelik.INI")),
                "[Scheduler]\r\nRightsAmount=2\r\n" +
                    dueRule(1, "Spaced", '"' + enc(spaced) + "\" " + enc(fired)) +
                    dueRule(2, "Missing", '"' + enc(missing) + "\" -x")));
    Run run(exe, program.path());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fired), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(run.errors().contains(u'"' + missing + u'"'), 5000);
}

// The X server ends under the running program: its settings file is as it was, and the exit
// status it gives is one the manual pages list.
void UsersOwnFilesTest::xServerGoneStatusIsInTheManual() {
    QTemporaryDir program;
    const QString exe = program.filePath(QStringLiteral("zorelik"));
    QVERIFY(QFile::copy(exe_, exe));
    const QString ini = program.filePath(QStringLiteral("zorelik.INI"));
    const QByteArray settings =
        "[Main]\r\nRingOnEvent=1\r\nScreenSaverOff=0\r\n[TVConfig]\r\n"
        "TVPath=\r\nTVTitle=XYZ\r\n[Scheduler]\r\nRightsAmount=1\r\n"
        "Right1=Later,F,0000-0001,0:1111111,0,0,1:\r\n";
    QVERIFY(put(ini, settings));

    // An X server of this test's own: it is the one that goes away.
    const QString displayFile = program.filePath(QStringLiteral("display"));
    QProcess x;
    x.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    x.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>'%1'")
                 .arg(displayFile)});
    QVERIFY(x.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!contents(displayFile).trimmed().isEmpty(), 10000);
    const QString display = u':' + QString::fromLatin1(contents(displayFile).trimmed());

    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    Run run(exe, program.path(), env);
    QTRY_VERIFY_WITH_TIMEOUT(socketIn(program.path()), 10000);
    QTest::qWait(1000);
    x.terminate();
    QVERIFY(x.waitForFinished(10000));
    QVERIFY(run.p.waitForFinished(10000));
    QCOMPARE(run.p.exitStatus(), QProcess::NormalExit);
    const int status = run.p.exitCode();
    QCOMPARE(contents(ini), settings);

    // Each manual page's exit status section names that status.
    for (const char* page : {"/man/zorelik.1", "/man/ru/zorelik.1"}) {
        const QString text = QString::fromUtf8(contents(source_ + QLatin1String(page)));
        const qsizetype from =
            text.indexOf(QRegularExpression(QStringLiteral("^\\.SH (EXIT STATUS|\"КОД ВОЗВРАТА\")"),
                                            QRegularExpression::MultilineOption));
        QVERIFY2(from >= 0, page);
        const qsizetype to = text.indexOf(QStringLiteral("\n.SH "), from + 1);
        const QString section = text.mid(from, to - from);
        QVERIFY2(
            section.contains(QStringLiteral("\n.B %1\n").arg(status)),
            qPrintable(QStringLiteral("%1 does not list exit status %2").arg(page).arg(status)));
    }
}

QTEST_GUILESS_MAIN(UsersOwnFilesTest)
#include "tst_UsersOwnFiles.moc"
