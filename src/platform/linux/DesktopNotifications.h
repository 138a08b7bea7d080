// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Notifications.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <optional>
#include <vector>

namespace zorelik {

// Notifications through the session's org.freedesktop.Notifications server (dunst, mako,
// GNOME Shell, KDE Plasma, xfce4-notifyd, ...). Every call is asynchronous; the server's
// capabilities decide about buttons, markup and notices that stay after a button. With no
// server the notices are dropped, and stderr says so once.
class DesktopNotifications : public QObject, public Notifications {
    Q_OBJECT
  public:
    // appName and iconName as the server shows them (the icon: a theme name or a file path).
    DesktopNotifications(QString appName, QString iconName,
                         QDBusConnection bus = QDBusConnection::sessionBus());
    ~DesktopNotifications() override;

    Handle post(const Notice& notice, Handle replaces = 0) override;
    void close(Handle handle) override;
    bool showsActions() const override;

    // The server's capabilities once it has answered (empty before, or with no server).
    QStringList capabilities() const { return capabilities_; }
    // Whether a server is there: unknown until it has answered, or the asking failed.
    std::optional<bool> serverPresent() const { return present_; }

  signals:
    void capabilitiesChanged();
    // serverPresent() has become known.
    void serverKnown(bool present);

  protected:
    bool event(QEvent* e) override;

  private slots:
    void actionInvoked(uint id, const QString& key);
    void activationToken(uint id, const QString& token);
    void notificationClosed(uint id, uint reason);

  private:
    struct Entry {
        uint serverId = 0;              // 0: not shown (yet, or no more)
        bool asking = false;            // a Notify awaits its answer
        bool scheduled = false;         // a send waits for the event loop
        std::optional<Notice> pending;  // to send once the running Notify has its answer
        bool closeWanted = false;
        QString clickKey;  // what the server's "default" action stands for
    };
    void askCapabilities();
    void schedule(Handle handle);
    void send(Handle handle);
    void sendClose(Entry& entry);
    void setPresent(bool present);
    void noServer(const QString& why);
    void serverLost();

    static inline const QEvent::Type SendEvent = QEvent::Type(QEvent::registerEventType());

    QDBusConnection bus_;
    QString appName_, iconName_;
    QDBusServiceWatcher watcher_;
    QHash<Handle, Entry> entries_;
    std::vector<Handle> due_;  // to send at the next turn of the event loop
    QHash<uint, Handle> byServerId_;
    QHash<uint, QString> tokens_;  // activation tokens of the button being invoked
    QStringList capabilities_;
    bool answered_ = false;
    std::optional<bool> present_;
    bool toldNoServer_ = false;
    Handle next_ = 1;
};

}  // namespace zorelik
