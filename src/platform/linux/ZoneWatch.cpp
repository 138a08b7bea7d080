// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ZoneWatch.h"

#include <sys/inotify.h>
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace zorelik {

namespace {

bool namedByUs = false;  // TZ was unset, and NameZoneFile named the default zone's file

// The file the C library reads for the zone TZ names, as it looks for it.
QString ZoneFile() {
    QByteArray tz = qgetenv("TZ");
    if (tz.startsWith(':')) tz.remove(0, 1);
    if (tz.isEmpty()) return {};  // an empty TZ is UTC
    if (tz.startsWith('/')) return QFile::decodeName(tz);
    QByteArray dir = qgetenv("TZDIR");
    if (dir.isEmpty()) dir = "/usr/share/zoneinfo";
    const QString path = QFile::decodeName(dir + '/' + tz);
    // A rule such as "MSK-3" names no file; "../" would leave the zones' folder.
    return !tz.contains("..") && QFileInfo(path).isFile() ? path : QString();
}

}  // namespace

void ZoneWatch::NameZoneFile() {
    if (qEnvironmentVariableIsSet("TZ")) return;
    ::setenv("TZ", ":/etc/localtime", 1);
    namedByUs = true;
    ::tzset();
}

std::vector<char*> ZoneWatch::ChildEnvironment() {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (!namedByUs || std::strncmp(*e, "TZ=", 3) != 0) env.push_back(*e);
    env.push_back(nullptr);
    return env;
}

ZoneWatch::ZoneWatch(QObject* parent) : QObject(parent) {
    settle_.setSingleShot(true);
    settle_.setInterval(50);
    connect(&settle_, &QTimer::timeout, this, &ZoneWatch::reread);
    file_ = ZoneFile();
    if (file_.isEmpty()) return;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ZoneWatch::readEvents);
    const QFileInfo info(file_);
    name_ = QFile::encodeName(info.fileName());
    // The folder: the name replaced (a new link renamed over it, a file moved in), removed
    // or made again.
    folderWatch_ = inotify_add_watch(
        fd_, QFile::encodeName(info.absolutePath()).constData(),
        IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_ONLYDIR);
    watch();
}

ZoneWatch::~ZoneWatch() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void ZoneWatch::watch() {
    // The file itself, through a link: the zone file /etc/localtime points to, written in
    // place or replaced (its last link gone: IN_ATTRIB, IN_DELETE_SELF).
    if (fileWatch_ >= 0) inotify_rm_watch(fd_, fileWatch_);
    fileWatch_ =
        inotify_add_watch(fd_, QFile::encodeName(file_).constData(),
                          IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
}

void ZoneWatch::readEvents() {
    alignas(inotify_event) char buffer[4096];
    bool ours = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->wd == fileWatch_ || e->mask & IN_Q_OVERFLOW ||
                (e->wd == folderWatch_ && e->len > 0 && name_ == e->name))
                ours = true;
            if (e->wd == fileWatch_ && e->mask & IN_IGNORED) fileWatch_ = -1;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    if (ours) settle_.start();
}

void ZoneWatch::reread() {
    // The C library reads the zone again only when TZ changes: another value, and back.
    const QByteArray tz = qgetenv("TZ");
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    ::setenv("TZ", tz.constData(), 1);
    ::tzset();
    watch();  // the file may be a new one now, or the link may point elsewhere
    emit changed();
}

}  // namespace zorelik
