// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PowerDevilWake.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace zorelik {

namespace {

constexpr char Service[] = "org.kde.Solid.PowerManagement";
constexpr char Path[] = "/org/kde/Solid/PowerManagement";
// A stuck power manager must not hold the tick for long.
constexpr int CallTimeoutMs = 3000;

QDBusMessage Call(const char* method) {
    return QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(Path),
                                          QLatin1String(Service), QLatin1String(method));
}

}  // namespace

PowerDevilWake::PowerDevilWake(QDBusConnection bus) : bus_(std::move(bus)) {}

PowerDevilWake::~PowerDevilWake() {
    // A wake asked for by a program that has ended would ring nothing.
    clear();
}

bool PowerDevilWake::Present(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(QLatin1String(Service)).value();
}

void PowerDevilWake::arm(qint64 epochSecond) {
    // The power manager keeps what it was given; the same moment needs no second call.
    if (cookie_ && at_ == epochSecond) return;
    clear();
    QDBusMessage call = Call("scheduleWakeup");
    // It calls back the service and path given when the moment comes; nothing here needs it.
    call << bus_.baseService() << QVariant::fromValue(QDBusObjectPath("/org/zorelik/Wake"))
         << qint64(epochSecond);
    const QDBusReply<uint> reply = bus_.call(call, QDBus::Block, CallTimeoutMs);
    if (!reply.isValid()) {
        if (onFailed) onFailed(reply.error().message());
        return;
    }
    cookie_ = reply.value();
    at_ = epochSecond;
    if (onArmed) onArmed(epochSecond);
}

void PowerDevilWake::clear() {
    if (!cookie_) return;
    QDBusMessage call = Call("clearWakeup");
    call << int(*cookie_);
    bus_.call(call, QDBus::NoBlock);
    cookie_.reset();
    at_ = 0;
}

}  // namespace zorelik
