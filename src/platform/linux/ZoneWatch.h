// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

namespace zorelik {

// The local time zone, read once and read again when it changes, instead of a look at the
// zone's file (a stat of /etc/localtime) on every reading of the local time. The C library
// makes that look at each tzset(), which Qt calls for every local time, as long as TZ is
// unset; with TZ set and unchanged it keeps the zone it read.
//
// NameZoneFile(), first thing in main while the process has one thread: an unset TZ becomes
// ":/etc/localtime", the same zone the C library would read. A ZoneWatch then follows the file
// TZ names (its contents, and the name in its folder, which timedatectl and a tzdata update
// replace) with inotify; when it changes, the C library reads the zone again and changed() is
// emitted, so that the clock's next reading is in the new zone.
class ZoneWatch : public QObject {
    Q_OBJECT
  public:
    explicit ZoneWatch(QObject* parent = nullptr);
    ~ZoneWatch() override;
    ZoneWatch(const ZoneWatch&) = delete;
    ZoneWatch& operator=(const ZoneWatch&) = delete;

    // Names /etc/localtime in TZ when TZ is unset (see above).
    static void NameZoneFile();
    // The environment for the programs this one starts: as it was given, without the TZ that
    // NameZoneFile put in. Valid until the environment changes.
    static std::vector<char*> ChildEnvironment();

    // The file followed; empty when TZ names no file (a rule like "UTC0", or no such zone).
    const QString& file() const { return file_; }
    bool watching() const { return fd_ >= 0 && fileWatch_ >= 0; }

  signals:
    void changed();

  private:
    void watch();
    void readEvents();
    void reread();

    int fd_ = -1;
    int folderWatch_ = -1;
    int fileWatch_ = -1;
    QString file_;
    QByteArray name_;  // the file's name in its folder
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer settle_;  // a file is written in parts, and a link replaced in two steps
};

}  // namespace zorelik
