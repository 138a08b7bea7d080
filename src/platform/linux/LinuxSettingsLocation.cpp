// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxSettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace zorelik {

namespace {

bool writableFolder(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// A program installed by the system (even when root runs it, who may write there) keeps its
// settings per user, never among the system's files.
bool systemFolder(const QString& folder) {
    for (const char* root : {"/usr", "/bin", "/sbin", "/lib"}) {
        const QLatin1String r(root);
        if (folder == r || (folder.startsWith(r) && folder.mid(r.size()).startsWith(u'/')))
            return true;
    }
    return false;
}

QString configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(xdg)) return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString besideFile(const QString& exePath) {
    const QFileInfo exe(exePath);
    const QString base = exe.fileName();
    const qsizetype dot = base.lastIndexOf(u'.');
    return exe.absolutePath() + u'/' + (dot < 0 ? base : base.left(dot)) + QStringLiteral(".INI");
}

}  // namespace

QString SettingsFileFor(const QString& exePath) {
    const QString beside = QFileInfo(exePath).absolutePath();
    if (writableFolder(beside) && !systemFolder(beside)) return besideFile(exePath);
    return configHome() + QStringLiteral("/zorelik/") + QFileInfo(besideFile(exePath)).fileName();
}

QString SettingsReadFileFor(const QString& exePath) {
    const QString file = SettingsFileFor(exePath);
    const QString beside = besideFile(exePath);
    struct stat st {};
    const auto exists = [&st](const QString& p) {
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0;
    };
    if (file == beside || exists(file)) return file;
    return !writableFolder(QFileInfo(exePath).absolutePath()) && exists(beside) ? beside : file;
}

}  // namespace zorelik
