// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace zorelik {

namespace {

// Keeps the screen saver off by two independent means: an X timer reset on each wanted call of
// keepAlive, and one D-Bus inhibit held across calls. The inhibit moves from Idle through Asking
// to Held as its reply arrives, so keepAlive has to be called regularly and the event loop has to
// run.
QDBusMessage ScreenSaverCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QByteArray display) : x_(std::move(display)) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    if (state_ == State::Held) uninhibit();
}

void ScreenSaverInhibitor::keepAlive(bool wanted) {
    wanted_ = wanted;
    if (!wanted) {
        // While Asking there is no cookie to give back yet; the reply handler releases the inhibit
        // instead.
        if (state_ == State::Held) uninhibit();
        return;
    }
    if (xcb_connection_t* c = x_.get()) {
        xcb_force_screen_saver(c, XCB_SCREEN_SAVER_RESET);
        x_.flushAndDrain();
    }
    if (state_ != State::Idle) return;
    // After a failure sets the count to 0, the next 59 wanted calls stop here and the 60th asks
    // again; at -1 the request goes out at once.
    if (ticksSinceFailure_ >= 0 && ++ticksSinceFailure_ < RetryTicks) return;
    inhibit();
}

void ScreenSaverInhibitor::inhibit() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        ticksSinceFailure_ = 0;
        return;
    }
    QDBusMessage call = ScreenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Зорелик") << QStringLiteral("Отключать Screen Saver");
    // Set before the reply comes, so that later ticks don't send a second request whose cookie
    // would overwrite the first.
    state_ = State::Asking;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &context_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                     [this](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusPendingReply<uint> reply = *w;
                         // A reply that doesn't carry a single uint counts as an error too.
                         if (reply.isError()) {
                             state_ = State::Idle;
                             ticksSinceFailure_ = 0;
                             return;
                         }
                         state_ = State::Held;
                         ticksSinceFailure_ = -1;
                         cookie_ = reply.value();
                         if (!wanted_) uninhibit();  // unticked while we were asking
                     });
}

void ScreenSaverInhibitor::uninhibit() {
    QDBusMessage call = ScreenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie_;
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    state_ = State::Idle;
    ticksSinceFailure_ = -1;
}

}  // namespace zorelik
