#include "platform/linux/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace zorelik {

bool ShowsStatusNotifierItem() {
    // Qt gives each tray icon it shows as an item a session-bus connection of its own, named
    // org.kde.StatusNotifierItem-<pid>-<n>, with the item at /StatusNotifierItem.
    const QString prefix =
        QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
    for (int n = 1; n <= 8; ++n) {
        const QDBusConnection bus(prefix + QString::number(n));
        if (bus.isConnected() && bus.objectRegisteredAt(QStringLiteral("/StatusNotifierItem")))
            return true;
    }
    return false;
}

}  // namespace zorelik
