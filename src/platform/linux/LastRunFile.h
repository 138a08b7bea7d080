// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

namespace zorelik {

// The one instant kept between runs: the last moment the previous run (or a sleep that did not
// come back) evaluated the rules. A small file of its own under $XDG_STATE_HOME/zorelik (else
// ~/.local/state/zorelik), apart from the settings.
class LastRunFile {
  public:
    // The file's path from the environment; `path` for tests.
    LastRunFile();
    explicit LastRunFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    // The instant written last; invalid when there is none or it cannot be read.
    QDateTime read() const;
    // Writes it whole (a new file put in place), making the folder when needed.
    bool write(const QDateTime& instant) const;
    // Forgets it: a run under way is not one that ended.
    void remove() const;

  private:
    QString path_;
};

}  // namespace zorelik
