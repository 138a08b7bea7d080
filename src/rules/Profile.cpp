// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/Profile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>

namespace zorelik {
namespace {

constexpr int MaxValueLength = 1023;

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimmed(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// Names match without regard to the case of Latin letters only.
bool sameName(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z') x -= 32;
        if (y >= u'a' && y <= u'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

// The name of a "[Section]" line, or a null view when the line is no section header.
QStringView sectionName(QStringView line) {
    QStringView t = trimmed(line);
    if (!t.startsWith(u'[')) return {};
    qsizetype close = t.indexOf(u']');
    QStringView name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
    name = trimmed(name);
    return name.isNull() ? QStringView(u"") : name;
}

// Key part of a "Key=Value" line; null when the line has no "=".
QStringView keyName(QStringView line) {
    qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return {};
    QStringView k = trimmed(line.left(eq));
    return k.isNull() ? QStringView(u"") : k;
}

QString valueOf(QStringView line) {
    QStringView v = trimmed(line.mid(line.indexOf(u'=') + 1));
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.left(MaxValueLength).toString();
}

// A value that reading would change (blanks at its ends, a surrounding pair of quotes) is
// written quoted, so that it reads back exactly. Line breaks would start new lines of the
// file, so they become blanks.
QString storedValue(const QString& value) {
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    if (v.isEmpty()) return v;
    const bool blankEnds = isBlank(v.front()) || isBlank(v.back());
    const bool quoted =
        v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front();
    return (blankEnds || quoted) ? u'"' + v + u'"' : v;
}

}  // namespace

ProfileFile::ProfileFile(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
        // More marks inside (files joined by an editor) are invisible and cannot be written in
        // windows-1251: dropped here, so that a line reads the same before and after a save.
        text.remove(QChar(0xFEFF));
    } else {
        QStringDecoder decode("windows-1251");
        text = decode(bytes);
    }
    // A line ends at CRLF, LF or a CR on its own (as old Mac editors save), as the other
    // platform's service reads it.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r') continue;
        lines_ << text.sliced(start, i - start);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines_ << text.sliced(start);
}

ProfileFile ProfileFile::load(const QString& path, bool* ok) {
    QFile f(path);
    const bool opened = QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly);
    if (ok) *ok = opened;
    if (!opened) return {};
    const QByteArray bytes = f.readAll();
    ProfileFile file(bytes);
    file.loaded_ = bytes;
    return file;
}

int ProfileFile::findSection(QStringView section) const {
    for (int i = 0; i < lines_.size(); ++i) {
        QStringView name = sectionName(lines_[i]);
        if (!name.isNull() && sameName(name, trimmed(section))) return i;
    }
    return -1;
}

int ProfileFile::findKey(int sectionLine, QStringView key) const {
    for (int i = sectionLine + 1; i < lines_.size(); ++i) {
        if (!sectionName(lines_[i]).isNull()) break;
        QStringView k = keyName(lines_[i]);
        if (!k.isNull() && sameName(k, trimmed(key))) return i;
    }
    return -1;
}

QList<ProfileFile::Unsavable> ProfileFile::unsavable() const {
    QList<Unsavable> out;
    QString section;
    for (const QString& l : lines_) {
        if (const QStringView name = sectionName(l); !name.isNull()) section = name.toString();
        QStringEncoder encode("windows-1251");
        QStringDecoder decode("windows-1251");
        const QByteArray bytes = encode(l);
        if (!encode.hasError() && decode(bytes) == l) continue;
        QString chars;
        for (qsizetype i = 0; i < l.size(); ++i) {
            // A character beyond the basic plane is two halves, lost together.
            const qsizetype n = l[i].isHighSurrogate() && i + 1 < l.size() ? 2 : 1;
            const QString c = l.mid(i, n);
            i += n - 1;
            QStringEncoder one("windows-1251");
            const QByteArray b = one(c);
            if ((one.hasError() || QStringDecoder("windows-1251")(b) != c) && !chars.contains(c))
                chars += c;
        }
        const QStringView key = keyName(l);
        out.push_back({section, key.isNull() ? l : key.toString(), chars});
    }
    return out;
}

bool ProfileFile::readCuts(QStringView section, QStringView key) const {
    const int s = findSection(section);
    const int k = s < 0 ? -1 : findKey(s, key);
    if (k < 0) return false;
    QStringView v = trimmed(QStringView(lines_[k]).mid(lines_[k].indexOf(u'=') + 1));
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.size() > MaxValueLength;
}

QString ProfileFile::read(QStringView section, QStringView key, const QString& def) const {
    const int s = findSection(section);
    const int k = s < 0 ? -1 : findKey(s, key);
    return k < 0 ? def.left(MaxValueLength) : valueOf(lines_[k]);
}

void ProfileFile::write(QStringView section, QStringView key, const QString& value) {
    const QString line = key.toString() + u'=' + storedValue(value);
    const int s = findSection(section);
    if (s < 0) {
        lines_ << u'[' + section.toString() + u']' << line;
        return;
    }
    if (const int k = findKey(s, key); k >= 0) {
        lines_[k] = line;
        return;
    }
    // A new key goes after the section's last non-blank line.
    int last = s;
    for (int i = s + 1; i < lines_.size() && sectionName(lines_[i]).isNull(); ++i)
        if (!trimmed(lines_[i]).isEmpty()) last = i;
    lines_.insert(last + 1, line);
}

QByteArray ProfileFile::bytes() const {
    QStringEncoder encode("windows-1251");
    QByteArray out;
    for (const QString& l : lines_) {
        out += encode(l);
        out += "\r\n";
    }
    return out;
}

namespace {

bool writeAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

// A temporary file of a name no one else can have taken: created new (never an existing file,
// never through a link, which a shared folder could have planted), private until it holds
// the new contents. Returns its descriptor and name, or -1.
int createTemporary(const QByteArray& target, mode_t mode, QByteArray& name) {
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".saving-";
        for (int k = 0; k < 8; ++k)
            name += Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))];
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (::fchmod(fd, mode) == 0) return fd;
            ::close(fd);
            ::unlink(name.constData());
            return -1;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

// The new contents go to a temporary file beside the file, reach the disk, and then replace
// the file in one rename, so that a crash at any moment leaves the old or the new file whole.
bool ProfileFile::save(const QString& path) const {
    const QByteArray target = QFile::encodeName(path);
    struct stat st {};
    // The file keeps its permissions (without set-id bits); a new one is the user's alone.
    const mode_t mode =
        ::stat(target.constData(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 0777) : 0600;

    QByteArray temp;
    const int fd = createTemporary(target, mode, temp);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // The rename itself is durable only once the folder is synced.
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    if (const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

QString ReadProfileString(QStringView section, QStringView key, const QString& def,
                          const QString& path) {
    return ProfileFile::load(path).read(section, key, def);
}

QString OwnLinkTarget(const QString& path) {
    QByteArray at = QFile::encodeName(path);
    for (int hops = 0; hops < 8; ++hops) {
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0) return QFile::decodeName(at);  // a new file
        if (!S_ISLNK(st.st_mode)) return QFile::decodeName(at);
        if (st.st_uid != ::getuid()) return {};
        QByteArray to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.constData(), to.data(), size_t(to.size()));
        if (n <= 0 || n >= to.size()) return {};
        to.truncate(n);
        if (!to.startsWith('/')) {
            const qsizetype slash = at.lastIndexOf('/');
            to.prepend(slash < 0 ? QByteArray() : at.left(slash + 1));
        }
        at = to;
    }
    return {};
}

namespace {

// Owned by the user or root, and writable by no one else (a group counts when it is not the
// user's own).
bool othersMayWrite(const struct stat& st) {
    if (st.st_uid != ::getuid() && st.st_uid != 0) return true;
    if (st.st_mode & S_IWOTH) return true;
    return (st.st_mode & S_IWGRP) && st.st_gid != ::getgid();
}

bool othersMayWriteFolderOf(const QByteArray& file) {
    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : file.left(slash);
    struct stat st {};
    return ::stat(folder.constData(), &st) == 0 && othersMayWrite(st);
}

}  // namespace

bool OthersCanChange(const QString& path) {
    const QByteArray at = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // The link's own folder: who can write there can put another link in its place.
    if (othersMayWriteFolderOf(at)) return true;
    const QString target = OwnLinkTarget(QFile::decodeName(at));
    if (target.isEmpty()) return true;
    const QByteArray to = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0 && othersMayWrite(st)) return true;
    return to != at && othersMayWriteFolderOf(to);
}

bool WriteProfileString(QStringView section, QStringView key, const QString& value,
                        const QString& path) {
    if (OthersCanChange(path)) return false;
    const QString target = OwnLinkTarget(path);
    if (target.isEmpty()) return false;
    bool read = false;
    ProfileFile f = ProfileFile::load(target, &read);
    // A file that is there but could not be read holds what others wrote: never replaced.
    struct stat st {};
    if (!read && ::lstat(QFile::encodeName(target).constData(), &st) == 0) return false;
    f.write(section, key, value);
    return f.save(target);
}

}  // namespace zorelik
