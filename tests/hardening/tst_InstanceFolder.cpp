// SPDX-License-Identifier: GPL-3.0-or-later
// The single instance on the real program. Another local user takes the shared folder a lock could
// go to (/tmp/zorelik-<uid>) before the user's session has a runtime folder. The real program still
// starts, and twenty starts at the same moment still leave exactly one running. Runs in a mount
// namespace of its own with a private /tmp, so that the folder planted here touches no other
// program.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

constexpr uid_t Nobody = 65534;

// As nobody: makes the folder a start without a runtime folder used to go to.
bool takeSharedFolderAsNobody(const QByteArray& path) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(3);
        _exit(mkdir(path.constData(), 0700) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The build folder, held open before the private /tmp can hide it (a checkout under /tmp).
int buildFolder = -1;

// The program and its sound module, copied from the build into `dir`.
bool installProgram(const QString& dir) {
    const QString build = QStringLiteral("/proc/self/fd/%1/").arg(buildFolder);
    return QFile::copy(build + QStringLiteral("zorelik"), dir + QStringLiteral("/zorelik")) &&
           QDir().mkpath(dir + QStringLiteral("/lib/zorelik")) &&
           QFile::copy(build + QStringLiteral("lib/zorelik/zorelik-sound.so"),
                       dir + QStringLiteral("/lib/zorelik/zorelik-sound.so"));
}

}  // namespace

class InstanceFolderTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void startsDespiteTakenSharedFolder();
    void readOnlyFolderKeepsOneInstance();
};

void InstanceFolderTest::initTestCase() {
    if (geteuid() != 0) QSKIP("a mount namespace and another user need root");
    buildFolder = open(ZORELIK_BUILD_DIR, O_PATH | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(buildFolder >= 0);
    QVERIFY(unshare(CLONE_NEWNS) == 0);
    QVERIFY(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
    QVERIFY(mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0);
}

void InstanceFolderTest::startsDespiteTakenSharedFolder() {
    const QByteArray shared = "/tmp/zorelik-" + QByteArray::number(getuid());
    QVERIFY(takeSharedFolderAsNobody(shared));
    struct stat st {};
    QVERIFY(lstat(shared.constData(), &st) == 0 && st.st_uid == Nobody);

    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("zorelik"));
    QVERIFY(installProgram(dir.path()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 20; ++i) {
        auto& p = starts.emplace_back(std::make_unique<QProcess>());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(exe, {});
    }
    for (auto& p : starts) QVERIFY(p->waitForStarted());
    // All but one find the first and end; the first keeps running.
    QDeadlineTimer deadline(30000);
    auto running = [&] {
        int n = 0;
        for (auto& p : starts) n += p->state() != QProcess::NotRunning;
        return n;
    };
    while (running() > 1 && !deadline.hasExpired()) {
        for (auto& p : starts) p->waitForFinished(10);
    }
    QTest::qWait(1500);  // the one left is not merely slow to end
    QCOMPARE(running(), 1);
    for (auto& p : starts) {
        if (p->state() != QProcess::NotRunning) continue;
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);  // asked the first to come up
    }
    for (auto& p : starts) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
    }
}

// The program's folder turns read-only while it runs (its settings file is beside it): a
// second start still finds the first and brings it up, rather than starting beside it.
void InstanceFolderTest::readOnlyFolderKeepsOneInstance() {
    QTemporaryDir dir, runtime;
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY(mount("tmpfs", folder.constData(), "tmpfs", 0, "size=128m,mode=0700") == 0);
    struct Unmount {
        QByteArray at;
        ~Unmount() { umount2(at.constData(), MNT_DETACH); }
    } unmount{folder};
    const QString exe = dir.filePath(QStringLiteral("zorelik"));
    QVERIFY(installProgram(dir.path()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QVERIFY(chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto start = [&] {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(exe, {});
        return p;
    };
    auto first = start();
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDir(runtime.path()).entryList({QStringLiteral("*.sock")}, QDir::System).isEmpty(), 10000);
    QVERIFY(mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);

    auto second = start();
    // A second start keeps asking for 15 s: the first answers from its event loop, which a
    // sanitizer build on a busy machine may reach seconds after it listens.
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    first->terminate();
    QVERIFY(first->waitForFinished(10000));
}

QTEST_GUILESS_MAIN(InstanceFolderTest)
#include "tst_InstanceFolder.moc"
