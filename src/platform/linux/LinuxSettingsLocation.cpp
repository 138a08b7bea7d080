// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxSettingsLocation.h"

#include "rules/Profile.h"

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

namespace {

bool exists(const QString& p) {
    struct stat st {};
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0;
}

}  // namespace

QString SettingsFileBeside(const QString& exePath) {
    return besideFile(exePath);
}

QString SettingsFileFor(const QString& exePath) {
    const QString beside = QFileInfo(exePath).absolutePath();
    if (writableFolder(beside) && !systemFolder(beside) && !OthersCanChange(besideFile(exePath)))
        return besideFile(exePath);
    return configHome() + QStringLiteral("/zorelik/") + QFileInfo(besideFile(exePath)).fileName();
}

QString SettingsReadFileFor(const QString& exePath) {
    const QString file = SettingsFileFor(exePath);
    const QString beside = besideFile(exePath);
    if (file == beside || exists(file)) return file;
    return !writableFolder(QFileInfo(exePath).absolutePath()) && exists(beside) &&
                   !OthersCanChange(beside)
               ? beside
               : file;
}

QString SettingsRefusedFileFor(const QString& exePath) {
    const QString beside = besideFile(exePath);
    if (!exists(beside) || !OthersCanChange(beside)) return {};
    // Told only where it would have been read: as the settings file, or as the copy read
    // while there is no per-user file.
    const QString folder = QFileInfo(exePath).absolutePath();
    const bool wouldBeTheFile = writableFolder(folder) && !systemFolder(folder);
    return wouldBeTheFile || !exists(SettingsFileFor(exePath)) ? beside : QString();
}

}  // namespace zorelik
