// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LogindSleepWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <cstdio>

namespace zorelik {

namespace {

// Holds a logind delay lock while the computer is awake, so that onSleep can finish its work
// before the suspend. start() subscribes to PrepareForSleep and takes the lock; the signal then
// releases it before each sleep and takes a new one after.
constexpr char Service[] = "org.freedesktop.login1";
constexpr char Path[] = "/org/freedesktop/login1";
constexpr char Manager[] = "org.freedesktop.login1.Manager";

}  // namespace

LogindSleepWatch::LogindSleepWatch(QDBusConnection bus) : bus_(std::move(bus)) {}

LogindSleepWatch::~LogindSleepWatch() = default;

bool LogindSleepWatch::start() {
    if (!bus_.isConnected()) {
        failure_ = QStringLiteral("no system bus");
        return false;
    }
    if (!bus_.connect(QLatin1String(Service), QLatin1String(Path), QLatin1String(Manager),
                      QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)))) {
        failure_ = bus_.lastError().message();
        return false;
    }
    takeLock();
    // takeLock() clears failure_ on success, so an empty text means that both steps worked.
    return failure_.isEmpty();
}

void LogindSleepWatch::takeLock() {
    if (lock_.isValid()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(Path),
                                       QLatin1String(Manager), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Зорелик")
         << QStringLiteral("Будильник ставит пробуждение к следующему правилу")
         << QStringLiteral("delay");
    // Blocks for at most three seconds. The lock lasts as long as the returned descriptor is open.
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus_.call(call, QDBus::Block, 3000);
    if (!reply.isValid()) {
        failure_ = reply.error().message();
        return;
    }
    failure_.clear();
    lock_ = reply.value();
}

void LogindSleepWatch::prepareForSleep(bool start) {
    if (start) {
        // Runs before the release: work put off past it could be overtaken by the suspend.
        if (onSleep) onSleep();
        lock_ = QDBusUnixFileDescriptor();  // logind may suspend now
    } else {
        if (onResume) onResume();
        takeLock();
    }
}

}  // namespace zorelik
