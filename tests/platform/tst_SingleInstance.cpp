// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SingleInstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <future>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zorelik;
using Outcome = SingleInstance::Outcome;

namespace {
// A second start, from another thread so this one can answer it.
std::future<Outcome> StartElsewhere(const QString& key) {
    // The key is captured by value because the callers pass a temporary, which is gone once this
    // function returns while the thread may still be using it. The second SingleInstance lives and
    // dies on that thread; only its outcome comes back.
    return std::async(std::launch::async, [key] { return SingleInstance(key).start(); });
}

// A plain get() would block the thread on which the first instance lives, so the second start
// would wait for an answer that could not be given. Polling in 5 ms steps lets events run in
// between. There is no time limit here: the loop ends when start() returns.
Outcome WaitServing(std::future<Outcome>& f) {
    while (f.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    // get() empties the future, so a future can be passed here only once.
    return f.get();
}
}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
  private slots:
    // QtTest calls this before each test function and each data row, so a mode or variable changed
    // by one test does not reach the next. Assigning a new QTemporaryDir deletes the previous
    // folder with its contents.
    void init() {
        runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(chmod(QFile::encodeName(runtime->path()).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        home = std::make_unique<QTemporaryDir>();
        // The cache folder is only named here, not created, so a test that falls back to it also
        // shows that it gets made.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home->filePath(QStringLiteral("cache"))));
    }

    void secondStartActivatesTheFirst() {
        SingleInstance first(QStringLiteral("/home/u/zorelik.INI"));
        QCOMPARE(first.start(), Outcome::First);
        // The spy has to be attached before the second start, since it records only signals
        // emitted after its construction.
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        auto second = StartElsewhere(QStringLiteral("/home/u/zorelik.INI"));
        QCOMPARE(WaitServing(second), Outcome::Activated);
        QCOMPARE(asked.size(), 1);
    }

    void otherSettingsFileIsAnotherInstance() {
        SingleInstance first(QStringLiteral("/home/u/a/zorelik.INI"));
        QCOMPARE(first.start(), Outcome::First);
        // Both objects are alive at once and their keys differ only in the folder, so the whole
        // path tells instances apart, not the file name.
        SingleInstance other(QStringLiteral("/home/u/b/zorelik.INI"));
        QCOMPARE(other.start(), Outcome::First);
    }

    // An instance that ended (or died) leaves the way free for the next start.
    void endedInstanceFreesTheLock() {
        const QString key = QStringLiteral("/k/zorelik.INI");
        QString socketPath;
        {
            SingleInstance first(key);
            QCOMPARE(first.start(), Outcome::First);
            // The path is copied out while the object exists; the check after the block then shows
            // that ending the instance removed its socket file.
            socketPath = first.socketPath();
        }
        QVERIFY(!QFile::exists(socketPath));
        SingleInstance next(key);
        QCOMPARE(next.start(), Outcome::First);
    }

    void staleSocketOfACrashedInstance() {
        const QString key = QStringLiteral("/crashed/zorelik.INI");
        // The path is asked of an instance that is not started, so it must follow from the key and
        // the folders alone; the instance below then arrives at the same path.
        const QString path = SingleInstance(key).socketPath();
        // A socket file nobody listens on, as a killed instance leaves it.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // qstrncpy cuts at the size of sun_path and ends the text with a zero byte. A path that
        // was cut would bind under another name, and the exists() check below would fail.
        qstrncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof addr.sun_path);
        QVERIFY(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
        // Closing a bound Unix socket leaves its file in place. Without a listener a connect to it
        // is refused, which is how a dead instance differs from a running one.
        close(fd);
        QVERIFY(QFile::exists(path));
        SingleInstance next(key);
        QCOMPARE(next.start(), Outcome::First);
    }

    // The second start creates nothing when an instance runs.
    void secondStartTouchesNoFile() {
        SingleInstance first(QStringLiteral("/t/zorelik.INI"));
        QCOMPARE(first.start(), Outcome::First);
        // QDir::System is needed for sockets to be listed at all. The list is taken after the
        // first start, so the first instance's own files are in it.
        const QStringList before = QDir(runtime->path()).entryList(QDir::AllEntries | QDir::System);
        auto second = StartElsewhere(QStringLiteral("/t/zorelik.INI"));
        QCOMPARE(WaitServing(second), Outcome::Activated);
        QCOMPARE(QDir(runtime->path()).entryList(QDir::AllEntries | QDir::System), before);
    }

    void runtimeFolder_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("used");
        QTest::newRow("private") << 0700 << true;
        QTest::newRow("readable by others") << 0755 << false;
        QTest::newRow("writable by all") << 0777 << false;
    }
    void runtimeFolder() {
        QFETCH(int, mode);
        QVERIFY(chmod(QFile::encodeName(runtime->path()).constData(), mode_t(mode)) == 0);
        const QString folder = PrivateRuntimeFolder(home->path());
        // QTEST compares with the "used" column of the current row: true for 0700, false for 0755
        // and 0777.
        QTEST(folder == runtime->path(), "used");
        if (folder != runtime->path()) {
            QCOMPARE(folder, home->filePath(QStringLiteral("cache/zorelik")));
            struct stat st {};
            QVERIFY(lstat(QFile::encodeName(folder).constData(), &st) == 0);
            // The mask drops the file type bits: a private folder has st_mode 040700, and 040700 &
            // 0777 is 0700.
            QCOMPARE(st.st_mode & 0777, mode_t(0700));
        }
    }

    // A runtime folder too deep for a socket address still gives a working instance lock.
    void deepRuntimeFolder() {
        // A Unix socket address on Linux holds 108 bytes, the closing zero included. Each round
        // adds 14 characters, so a path of 20 grows to 132 in eight rounds.
        QString deep = runtime->path();
        while (deep.size() < 120) deep += QStringLiteral("/deeper-folder");
        QVERIFY(QDir().mkpath(deep));
        // With the mode private, length is the only reason left to pass this folder over.
        QVERIFY(chmod(QFile::encodeName(deep).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
        SingleInstance first(QStringLiteral("/deep/zorelik.INI"));
        QCOMPARE(first.start(), Outcome::First);
        QVERIFY(first.socketPath().startsWith(home->filePath(QStringLiteral("cache/zorelik/"))));
        auto second = StartElsewhere(QStringLiteral("/deep/zorelik.INI"));
        QCOMPARE(WaitServing(second), Outcome::Activated);
    }

    // Even a socket that another user could reach does not take orders from that user.
    void anotherUserIsRefused() {
        if (getuid() != 0) QSKIP("needs root to act as another user");
        SingleInstance first(QStringLiteral("/u/zorelik.INI"));
        QCOMPARE(first.start(), Outcome::First);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        const QByteArray path = QFile::encodeName(first.socketPath());
        // Opened up only after start(), which would not have used a folder of mode 0777. With
        // folder and socket open to others, the refusal has to come from the server and not from
        // file permissions.
        chmod(QFile::encodeName(runtime->path()).constData(), 0777);
        chmod(path.constData(), 0777);
        const pid_t child = fork();
        // The group is dropped first, because after setuid the process may no longer change it.
        // The child leaves through _exit so that its copies of the parent's objects are not
        // destroyed, which could remove the socket or the folders. MSG_NOSIGNAL turns a hang-up
        // into a failed send instead of a deadly SIGPIPE.
        if (child == 0) {
            // nobody: connects and asks; exits 0 only if the answer came.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(2);
            // The server may hang up before the request is written: that is a refusal too.
            if (send(fd, "activate\n", 9, MSG_NOSIGNAL) != 9) _exit(1);
            char answer[3];
            _exit(read(fd, answer, 3) == 3 ? 0 : 1);
        }
        // WNOHANG returns 0 while the child runs, so the server on this thread can go on handling
        // its connection.
        int status = -1;
        while (waitpid(child, &status, WNOHANG) == 0) QCoreApplication::processEvents();
        QVERIFY(WIFEXITED(status));
        // Exactly 1 is wanted: 2 would mean the connection failed and 3 that the user could not be
        // changed, and neither would test the server's refusal.
        QCOMPARE(WEXITSTATUS(status), 1);
        QCoreApplication::processEvents();
        QCOMPARE(asked.size(), 0);
    }

    // Without a runtime folder the lock goes to a folder only the user can write: the cache
    // folder, else the settings file's folder; one that another user owns or can write in is
    // passed over, and with none at all there is no lock (the program then starts unchecked).
    void folderWithoutRuntime_data() {
        QTest::addColumn<QString>("cache");     // mine, others', open (group and others write)
        QTest::addColumn<QString>("settings");  // likewise
        QTest::addColumn<QString>("chosen");    // cache, settings or none
        QTest::newRow("cache folder") << "mine"
                                      << "mine"
                                      << "cache";
        QTest::newRow("cache taken by another user") << "others'"
                                                     << "mine"
                                                     << "settings";
        QTest::newRow("cache writable by all") << "open"
                                               << "mine"
                                               << "settings";
        QTest::newRow("settings folder shared too") << "others'"
                                                    << "open"
                                                    << "none";
        QTest::newRow("nothing of mine") << "others'"
                                         << "others'"
                                         << "none";
    }
    void folderWithoutRuntime() {
        QFETCH(QString, cache);
        QFETCH(QString, settings);
        if (getuid() != 0 && (cache == "others'" || settings == "others'"))
            QSKIP("giving a folder to another user needs root");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString cacheFolder = home->filePath(QStringLiteral("cache/zorelik"));
        const QString settingsFolder = home->filePath(QStringLiteral("settings"));
        QVERIFY(QDir().mkpath(cacheFolder));
        QVERIFY(QDir().mkpath(settingsFolder));
        // The first pair is spelled out because the element type of the list is deduced from it;
        // the bare braces of the second cannot supply one.
        for (const auto& [folder, state] :
             {std::pair{cacheFolder, cache}, {settingsFolder, settings}}) {
            const QByteArray path = QFile::encodeName(folder);
            if (state == "others'") QVERIFY(chown(path.constData(), 65534, 65534) == 0);
            QVERIFY(chmod(path.constData(), state == "open" ? 0777 : 0700) == 0);
        }
        QFETCH(QString, chosen);
        const QString folder = PrivateRuntimeFolder(settingsFolder, 30);
        QCOMPARE(folder, chosen == "cache"      ? cacheFolder
                         : chosen == "settings" ? settingsFolder
                                                : QString());
        // The key lies in the settings folder, so start() has the same folders to choose from as
        // the direct call above.
        SingleInstance instance(settingsFolder + QStringLiteral("/zorelik.INI"));
        QCOMPARE(instance.start(), chosen == "none" ? Outcome::Failed : Outcome::First);
        if (chosen == "none") QVERIFY(!instance.failure().isEmpty());
    }

  private:
    std::unique_ptr<QTemporaryDir> runtime;
    std::unique_ptr<QTemporaryDir> home;
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_SingleInstance.moc"
