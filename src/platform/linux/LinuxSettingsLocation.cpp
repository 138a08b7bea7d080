#include "platform/linux/LinuxSettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

}  // namespace

QString SettingsFileFor(const QString& exePath) {
    const QFileInfo exe(exePath);
    const QString base = exe.fileName();
    const qsizetype dot = base.lastIndexOf(u'.');
    const QString name = (dot < 0 ? base : base.left(dot)) + QStringLiteral(".INI");
    const QString beside = exe.absolutePath();
    if (writableFolder(beside) && !systemFolder(beside)) return beside + u'/' + name;
    return configHome() + QStringLiteral("/zorelik/") + name;
}

}  // namespace zorelik
