// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LastRunFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zorelik {

LastRunFile::LastRunFile() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG base directories are absolute paths; a relative one is ignored.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    path_ = base + QStringLiteral("/zorelik/last-run");
}

QDateTime LastRunFile::read() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    bool ok = false;
    const qint64 seconds = f.read(32).trimmed().toLongLong(&ok);
    if (!ok || seconds <= 0) return {};
    return QDateTime::fromSecsSinceEpoch(seconds);
}

bool LastRunFile::write(const QDateTime& instant) const {
    if (!instant.isValid()) return false;
    // Private to the user, as the folder of a user's state should be.
    const QString dir = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(dir)) return false;
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QByteArray::number(instant.toSecsSinceEpoch()) + '\n');
    return f.commit();
}

void LastRunFile::remove() const {
    QFile::remove(path_);
}

}  // namespace zorelik
