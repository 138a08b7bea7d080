// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/mount.h>
#include <QByteArray>
#include <QFile>
#include <QString>

namespace zorelik::test {

// A tmpfs of its own, so that a test can fill it or make it read-only; unmounted on every exit.
// Its root is the user's alone (mode 0700) unless the options give a mode: a tmpfs's own
// default, 1777, is a folder every user may write, whose files the program does not trust.
class TmpfsMount {
  public:
    TmpfsMount(const QString& dir, const char* options)
        : dir_(QFile::encodeName(dir)),
          ok_(::mount("tmpfs", dir_.constData(), "tmpfs", 0, withMode(options).constData()) == 0) {}
    ~TmpfsMount() {
        if (ok_) ::umount2(dir_.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool ok() const { return ok_; }
    bool setReadOnly(bool ro) const {
        return ::mount(nullptr, dir_.constData(), nullptr, MS_REMOUNT | (ro ? MS_RDONLY : 0),
                       nullptr) == 0;
    }

  private:
    static QByteArray withMode(const char* options) {
        const QByteArray o(options);
        return o.contains("mode=") ? o : o + (o.isEmpty() ? "" : ",") + "mode=0700";
    }
    QByteArray dir_;
    bool ok_;
};

// Fills the file system of `folder` to its last byte.
inline void FillUp(const QString& folder) {
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly)) return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    const QByteArray byte(1, 'x');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
}

}  // namespace zorelik::test
