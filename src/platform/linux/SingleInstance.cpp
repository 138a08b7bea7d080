// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace zorelik {

namespace {

constexpr char Request[] = "activate\n";
constexpr char Reply[] = "ok\n";

bool FillAddress(const QString& path, sockaddr_un& addr) {
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

bool PeerIsMe(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// Reads until `want` bytes came or the time is up.
qsizetype ReadWithin(int fd, char* buffer, qsizetype want, int ms) {
    qsizetype got = 0;
    QDeadlineTimer deadline(ms);
    while (got < want) {
        pollfd p{fd, POLLIN, 0};
        const int left = static_cast<int>(deadline.remainingTime());
        if (left <= 0 || poll(&p, 1, left) <= 0) break;
        const ssize_t n = read(fd, buffer + got, static_cast<size_t>(want - got));
        if (n <= 0) break;
        got += n;
    }
    return got;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

namespace {

// A folder that is ours and that no one else can write in: no one can plant or take the lock
// or the socket there. `strict`: nor read in (the runtime folder's own rule).
bool IsFolderOfMineAlone(const QByteArray& path, bool strict) {
    struct stat st {};
    return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & (strict ? 077 : 022)) == 0;
}

bool Fits(const QByteArray& folder, qsizetype room) {
    return !folder.isEmpty() && folder.size() + room < qsizetype(sizeof(sockaddr_un::sun_path));
}

QByteArray CacheFolder() {
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/')) return {};
        cache = home + "/.cache";
    }
    const QByteArray folder = cache + "/zorelik";
    mkdir(cache.constData(), 0700);  // the parent may be missing on a fresh account
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return {};
    return folder;
}

}  // namespace

QString PrivateRuntimeFolder(const QString& settingsFolder, qsizetype room) {
    // A socket's path has to fit its address; a folder too deep for it is passed over.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (Fits(runtime, room) && IsFolderOfMineAlone(runtime, true))
        return QFile::decodeName(runtime);
    // Never a shared folder such as /tmp: another user could take the name there first.
    const QByteArray cache = CacheFolder();
    if (Fits(cache, room) && IsFolderOfMineAlone(cache, false)) return QFile::decodeName(cache);
    const QByteArray settings = QFile::encodeName(settingsFolder);
    if (Fits(settings, room) && IsFolderOfMineAlone(settings, false))
        return QFile::decodeName(settings);
    return {};
}

namespace {

QString NameFor(const QString& key) {
    return QStringLiteral("zorelik-") +
           QString::fromLatin1(
               QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

}  // namespace

SingleInstance::SingleInstance(const QString& key, const QString& settingsFolder, QObject* parent)
    : QObject(parent) {
    const QString name = NameFor(key);
    folder_ = PrivateRuntimeFolder(
        settingsFolder.isEmpty() ? QFileInfo(key).absolutePath() : settingsFolder,
        1 + name.size() + 5);
    if (folder_.isEmpty()) return;
    socketPath_ = folder_ + u'/' + name + QStringLiteral(".sock");
    lockPath_ = folder_ + u'/' + name + QStringLiteral(".lock");
}

void SingleInstance::alsoAsk(const QString& key) {
    if (folder_.isEmpty()) return;
    const QString socket = folder_ + u'/' + NameFor(key) + QStringLiteral(".sock");
    if (socket != socketPath_ && !alsoAsked_.contains(socket)) alsoAsked_ << socket;
}

SingleInstance::~SingleInstance() {
    if (listenFd_ >= 0) {
        close(listenFd_);
        unlink(QFile::encodeName(socketPath_).constData());
    }
    if (lockFd_ >= 0) close(lockFd_);  // releases the lock
}

SingleInstance::Outcome SingleInstance::start() {
    const QString noFolder = QStringLiteral("нет папки, в которую может писать только он сам");
    if (socketPath_.isEmpty()) {
        failure_ = noFolder;
        return Outcome::Failed;
    }
    // Starts at the same moment find each other here: one takes the lock, the others wait
    // for it to listen and then ask it to come up. The first answers from its event loop,
    // which a slow machine may reach only seconds after it listens: the others keep asking.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (askRunning(socketPath_)) return Outcome::Activated;
        for (const QString& other : alsoAsked_)
            if (askRunning(other)) return Outcome::Activated;
        if (takeLock()) {
            if (listenOn()) return Outcome::First;
            failure_ = noFolder;
            return Outcome::Failed;
        }
        QThread::msleep(30);
    }
    failure_ = QStringLiteral("запущенная копия не отвечает");
    return Outcome::Failed;
}

bool SingleInstance::askRunning(const QString& socketPath) {
    sockaddr_un addr{};
    if (!FillAddress(socketPath, addr)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool done = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && PeerIsMe(fd) &&
        WriteAll(fd, Request, sizeof Request - 1)) {
        char answer[sizeof Reply - 1];
        done = ReadWithin(fd, answer, sizeof answer, 3000) == sizeof answer &&
               std::memcmp(answer, Reply, sizeof answer) == 0;
    }
    close(fd);
    return done;
}

bool SingleInstance::takeLock() {
    const int fd = open(QFile::encodeName(lockPath_).constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    lockFd_ = fd;
    return true;
}

bool SingleInstance::listenOn() {
    sockaddr_un addr{};
    if (!FillAddress(socketPath_, addr)) return false;
    // With the lock held, a socket file left here belongs to an instance that has died.
    unlink(addr.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    chmod(addr.sun_path, 0600);
    listenFd_ = fd;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptOne);
    return true;
}

void SingleInstance::acceptOne() {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    bool asked = false;
    if (PeerIsMe(fd)) {
        char request[sizeof Request - 1];
        asked = ReadWithin(fd, request, sizeof request, 500) == sizeof request &&
                std::memcmp(request, Request, sizeof request) == 0;
        if (asked) WriteAll(fd, Reply, sizeof Reply - 1);
    }
    close(fd);
    if (asked) emit activationRequested();
}

}  // namespace zorelik
