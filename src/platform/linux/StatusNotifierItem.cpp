// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

namespace zorelik {

// Answers over the session bus whether a tray icon can be, or is, shown as a StatusNotifierItem,
// and follows changes to that. The one-off questions about the host go through
// StatusNotifierWatcherProperty, a blocking call with a time limit, and WaitForStatusNotifierHost
// repeats them until a host appears or time runs out. StatusNotifierWatcherReturn does not ask at
// all: it turns bus events into its two signals.
bool ShowsStatusNotifierItem() {
    // Qt gives each tray icon it shows as an item a session-bus connection of its own, named
    // org.kde.StatusNotifierItem-<pid>-<n>, with the item at /StatusNotifierItem.
    const QString prefix =
        QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
    // Constructing a QDBusConnection from a name alone looks up an existing connection and opens
    // none; an unused number gives an unconnected object and is passed over.
    for (int n = 1; n <= 8; ++n) {
        const QDBusConnection bus(prefix + QString::number(n));
        if (bus.isConnected() && bus.objectRegisteredAt(QStringLiteral("/StatusNotifierItem")))
            return true;
    }
    return false;
}

QVariant StatusNotifierWatcherProperty(QDBusConnection& bus, const QString& name, int timeoutMs) {
    if (!bus.isConnected()) return {};
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierWatcher") << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    // Properties.Get wraps its answer in a D-Bus variant, so the value is unwrapped once more. A
    // reply without arguments ends as an invalid QVariant.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

bool StatusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No watcher, an error or no answer within 500 ms gives an invalid value, which toBool() turns
    // into false.
    return StatusNotifierWatcherProperty(bus, QStringLiteral("IsStatusNotifierHostRegistered"), 500)
        .toBool();
}

void WaitForStatusNotifierHost(int limitMs) {
    QElapsedTimer waited;
    // The host is asked before the clock is looked at, so even a limit of 0 asks once.
    waited.start();
    while (!StatusNotifierHostRegistered() && waited.elapsed() < limitMs) QThread::msleep(100);
}

StatusNotifierWatcherReturn::StatusNotifierWatcherReturn(QObject* parent)
    : QObject(parent),
      watcher_(new QDBusServiceWatcher(
          QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus(),
          QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
          this)) {
    // Each registration restarts the timer: with registrations at 0 and 400 ms, returned() comes
    // once, at about 1400 ms.
    settle_.setSingleShot(true);
    settle_.setInterval(1000);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, &settle_,
            qOverload<>(&QTimer::start));
    connect(&settle_, &QTimer::timeout, this, &StatusNotifierWatcherReturn::returned);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            &StatusNotifierWatcherReturn::hostChanged);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The bus signals are joined straight to hostChanged(), with no slot between. This overload
    // takes the target as text, hence the SIGNAL macro.
    for (const char* name : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect(QStringLiteral("org.kde.StatusNotifierWatcher"),
                    QStringLiteral("/StatusNotifierWatcher"),
                    QStringLiteral("org.kde.StatusNotifierWatcher"), QLatin1String(name), this,
                    SIGNAL(hostChanged()));
}

}  // namespace zorelik
