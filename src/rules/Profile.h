// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zorelik {

// A private-profile (INI) file as the settings and the TV hand-over file use it: windows-1251,
// CRLF, "[Section]" and "Key=Value" lines, names matched without regard to Latin case, the
// first of duplicates wins. Edits keep every other line, comment and section as they were.
class ProfileFile {
  public:
    ProfileFile() = default;
    // Lines end at CRLF, LF or a lone CR. A UTF-8 byte-order mark means the file was
    // saved as UTF-8 by some editor: it is read as such and written back as windows-1251.
    explicit ProfileFile(const QByteArray& bytes);

    // A missing or unreadable file reads as empty; `ok` (if given) tells whether it was read.
    static ProfileFile load(const QString& path, bool* ok = nullptr);

    // The value (at most 1023 characters) or `def` when the section or key is missing.
    QString read(QStringView section, QStringView key, const QString& def) const;
    // Replaces the value in place, or adds the key at the end of its section, or the section
    // at the end of the file.
    void write(QStringView section, QStringView key, const QString& value);

    // windows-1251, CRLF after every line.
    QByteArray bytes() const;
    // What a save would not keep of the text read: the lines holding characters that
    // windows-1251 cannot hold (read from a UTF-8 file), each as its key (the whole line when
    // it is no key) and the characters lost.
    struct Unsavable {
        QString section, key, chars;
    };
    QList<Unsavable> unsavable() const;
    // Whether the key's value is longer than read() gives (1023 characters): writing it back
    // cuts it.
    bool readCuts(QStringView section, QStringView key) const;

    // Whether bytes() are exactly what load() read: saving would change nothing on disk.
    bool unchanged() const { return bytes() == loaded_; }
    // Atomic and durable: a temporary file of a fresh, unique name in the same folder (created
    // new, never through a link; the old file's permissions, else 0600), fsync, rename over
    // the old one. A failed save removes its temporary file and leaves the old file as it was.
    bool save(const QString& path) const;

  private:
    int findSection(QStringView section) const;           // index of its "[...]" line, or -1
    int findKey(int sectionLine, QStringView key) const;  // index of its line, or -1

    QStringList lines_;
    QByteArray loaded_;
};

// Where a write to `path` lands: the path itself, or, when it is a symbolic link, the file it
// leads to, through links the user owns only (at most 8). Empty when a link on the way belongs
// to someone else (planted in a shared folder) or cannot be read.
QString OwnLinkTarget(const QString& path);

// Whether someone other than the user could have put in, or could change, what path holds: a
// link on the way that is not the user's (see OwnLinkTarget), or the file, or the folder it is
// in, owned by another user (root excepted) or writable by others or by a group other than the
// user's own. A file that is not there is judged by its folder. Such a file is never read or
// written: what it says is not the user's.
bool OthersCanChange(const QString& path);

// One key at a time, as the other platform's private-profile service does it. A write goes
// through OwnLinkTarget, never into a file others can change (OthersCanChange), and never
// replaces a file that is there but cannot be read.
QString ReadProfileString(QStringView section, QStringView key, const QString& def,
                          const QString& path);
bool WriteProfileString(QStringView section, QStringView key, const QString& value,
                        const QString& path);

}  // namespace zorelik
