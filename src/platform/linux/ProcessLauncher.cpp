// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ProcessLauncher.h"

#include "platform/linux/ProcessTree.h"
#include "platform/linux/ShellWords.h"
#include "platform/linux/ZoneWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace zorelik {

namespace {

void Complain(const QString& what) {
    std::fprintf(stderr, "zorelik: %s\n", what.toLocal8Bit().constData());
    std::fflush(stderr);
}

// "scheme:..." with a scheme of two or more characters (so "C:..." is no URL).
bool LooksLikeUrl(const QString& file) {
    const qsizetype colon = file.indexOf(u':');
    if (colon < 2) return false;
    for (qsizetype k = 0; k < colon; ++k) {
        const char16_t c = file[k].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'.' || c == u'-';
        if (!(letter || (k > 0 && other))) return false;
    }
    return true;
}

}  // namespace

namespace {

// Without an event loop to watch for its end, a thread waits for the child.
void ReapInThread(pid_t pid) {
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

ProcessLauncher::~ProcessLauncher() {
    for (auto& [pid, notifier] : running_) {
        const int fd = int(notifier->socket());
        notifier.reset();
        ::close(fd);
        ReapInThread(pid);
    }
}

ProcessId ProcessLauncher::spawn(const QString& program, const QStringList& args,
                                 const QString& workingDir, const QString& shownName) {
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> encoded{path};
    for (const QString& a : args) encoded.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& e : encoded) argv.push_back(e.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const QByteArray dir = QFile::encodeName(workingDir);
    if (!workingDir.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    // Default signal handling and an empty mask, whatever this program set for itself; a
    // session of its own, so that the child does not end with our terminal.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    // The environment as the program was given it (the zone's TZ of our own left out).
    std::vector<char*> env = ZoneWatch::ChildEnvironment();
    const int error = posix_spawn(&pid, path.constData(), &actions, &attr, argv.data(), env.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(error));
        fail(QStringLiteral("cannot start \"%1\": %2").arg(shownName, why),
             QStringLiteral("Невозможно запустить «%1»: %2").arg(shownName, why));
        return 0;
    }
    reapWhenDone(pid);
    return pid;
}

void ProcessLauncher::reapWhenDone(pid_t pid) {
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {  // a kernel without pidfds
        ReapInThread(pid);
        return;
    }
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, pid, fd] {
        waitpid(pid, nullptr, WNOHANG);
        const auto it = running_.find(pid);
        if (it == running_.end()) return;
        // The notifier is the sender of this call: it goes once the call is over.
        it->second->setEnabled(false);
        it->second.release()->deleteLater();
        running_.erase(it);
        ::close(fd);
    });
    running_[pid] = std::move(notifier);
}

ProcessId ProcessLauncher::openWithDesktop(const QString& target, const QString& workingDir) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        fail(QStringLiteral("cannot open \"%1\": xdg-open is not installed").arg(target),
             QStringLiteral("Невозможно открыть «%1»: не установлен xdg-open").arg(target));
        return 0;
    }
    return spawn(opener, {target}, workingDir, target);
}

ProcessId ProcessLauncher::ShellLaunch(const QString& file, const QString& parameters,
                                       const QString& workingDir) {
    lastFailure_.clear();
    if (file.isEmpty()) return 0;
    const QStringList args = SplitShellWords(parameters);

    // A bare name is a program on PATH first, as at a shell prompt.
    if (!file.contains(u'/')) {
        const QString onPath = QStandardPaths::findExecutable(file);
        if (!onPath.isEmpty()) return spawn(onPath, args, workingDir, file);
    }
    // A relative path names a file from where we stand, or else from the working folder.
    QFileInfo info(QDir::current().absoluteFilePath(file));
    if (!info.exists() && !workingDir.isEmpty())
        info = QFileInfo(QDir(workingDir).absoluteFilePath(file));
    if (info.exists()) {
        if (info.isFile() && info.isExecutable()) {
            return spawn(info.absoluteFilePath(), args, workingDir, file);
        }
        // An absolute path, so that a name beginning with "-" is never taken as an option.
        return openWithDesktop(info.absoluteFilePath(), workingDir);
    }
    if (LooksLikeUrl(file)) return openWithDesktop(file, workingDir);
    fail(QStringLiteral("cannot start \"%1\": no such program or file").arg(file),
         QStringLiteral("Невозможно запустить «%1»: нет такой программы или файла").arg(file));
    return 0;
}

void ProcessLauncher::fail(const QString& log, const QString& shown) {
    Complain(log);
    lastFailure_ = shown;
}

// Reaping happens only in the notifier on this thread, so a child found in running_ here
// stays unreaped (its pid ours) until these calls return.
bool ProcessLauncher::running(ProcessId child) {
    const auto it = running_.find(pid_t(child));
    if (it == running_.end()) return false;
    // Ended but not yet reaped counts as ended: its pidfd is readable then.
    pollfd p{int(it->second->socket()), POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

bool ProcessLauncher::startedBy(ProcessId process, ProcessId child) {
    return running_.count(pid_t(child)) != 0 && DescendsFrom(process, child);
}

bool ProcessLauncher::terminate(ProcessId child) {
    const auto it = running_.find(pid_t(child));
    if (it == running_.end()) return false;
    syscall(SYS_pidfd_send_signal, int(it->second->socket()), SIGTERM, nullptr, 0);
    // Its group bears its pid (each child starts a session of its own); while the child is
    // unreaped no other process can lead a group of that number.
    ::kill(-pid_t(child), SIGTERM);
    return true;
}

}  // namespace zorelik
