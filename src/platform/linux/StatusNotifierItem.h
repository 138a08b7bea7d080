// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

class QDBusConnection;
class QDBusServiceWatcher;

namespace zorelik {

// Whether this process shows its tray icon as a StatusNotifierItem on the session bus (Qt
// chooses that over an XEmbed tray when a StatusNotifierItem host is registered at start). Such
// hosts send one activation for a left click and no double click.
bool ShowsStatusNotifierItem();

// A property of the session's org.kde.StatusNotifierWatcher; invalid when it does not answer.
QVariant StatusNotifierWatcherProperty(QDBusConnection& bus, const QString& name, int timeoutMs);

// Whether a StatusNotifierItem host is registered with the session's watcher.
bool StatusNotifierHostRegistered();

// Waits, for at most the limit, until a StatusNotifierItem host is registered. Qt chooses
// between a StatusNotifierItem and an XEmbed icon once, at the first tray icon: a program that
// starts a moment before the session's panel would otherwise stay without a tray for its run.
void WaitForStatusNotifierHost(int limitMs);

// Tells when a StatusNotifierWatcher has come back to the session bus and had a moment to set
// itself up. Qt registers its item again at once when the watcher's name appears, which a
// watcher that claims its name before it serves its object answers with an error: the item
// then has to be registered anew. Tells as well when the watcher leaves the bus and when its
// hosts come and go, so that the tray is followed by the bus's events, never by asking.
class StatusNotifierWatcherReturn : public QObject {
    Q_OBJECT
  public:
    explicit StatusNotifierWatcherReturn(QObject* parent = nullptr);

  signals:
    void returned();
    void hostChanged();  // the watcher went, or a host registered or unregistered with it

  private:
    QDBusServiceWatcher* watcher_;
    QTimer settle_;
};

}  // namespace zorelik
