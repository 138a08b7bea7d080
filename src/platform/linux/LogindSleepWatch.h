// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <functional>

namespace zorelik {

// Sees the machine go to sleep and come back through logind (org.freedesktop.login1 on the
// system bus): holds a "delay" inhibitor lock for sleep, so that logind waits for onSleep to
// run before it suspends; the lock is let go after it and taken again on the resume.
class LogindSleepWatch : public QObject {
    Q_OBJECT
  public:
    explicit LogindSleepWatch(QDBusConnection bus = QDBusConnection::systemBus());
    ~LogindSleepWatch() override;

    // Follows logind's PrepareForSleep and takes the lock; false (and failure() says why) when
    // there is no logind to follow.
    bool start();
    const QString& failure() const { return failure_; }
    bool holdsLock() const { return lock_.isValid(); }

    // Before the sleep, while the lock holds it back.
    std::function<void()> onSleep;
    // After the resume.
    std::function<void()> onResume;

  private slots:
    void prepareForSleep(bool start);

  private:
    void takeLock();

    QDBusConnection bus_;
    QDBusUnixFileDescriptor lock_;
    QString failure_;
};

}  // namespace zorelik
