// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QVariantMap>
#include <cstdio>
#include <utility>

namespace zorelik {

namespace {

// Turns notices into calls to the desktop's notification server and leads the server's signals
// back to the caller's handles. post() and close() only record in an Entry what is wanted;
// schedule() queues the handle, event() empties the queue and send() makes the call. While a
// Notify for a handle is unanswered send() holds back, and the answer, which brings the server's
// id, sends what has gathered meanwhile. byServerId_ leads from the ids in signals to handles, and
// is emptied with the other server state when the server goes.
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default");

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

}  // namespace

DesktopNotifications::DesktopNotifications(QString appName, QString iconName, QDBusConnection bus)
    : bus_(std::move(bus)),
      appName_(std::move(appName)),
      iconName_(std::move(iconName)),
      watcher_(Service, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    if (!bus_.isConnected()) {
        noServer(QStringLiteral("no session bus"));
        return;
    }
    bus_.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(Service, Path, Interface, QStringLiteral("ActivationToken"), this,
                 SLOT(activationToken(uint, QString)));
    bus_.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
    // A server that starts (or restarts) later has capabilities of its own; one that goes
    // takes its notices with it.
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString& newOwner) {
                // A direct change from one owner to another runs both lines, in this order: the
                // old server's ids and capabilities must be gone before the new one is asked.
                if (!oldOwner.isEmpty()) serverLost();
                if (!newOwner.isEmpty()) askCapabilities();
            });
    // The watcher tells only of later changes, so a server that already runs has to be asked here.
    askCapabilities();
}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::askCapabilities() {
    auto* call =
        new QDBusPendingCallWatcher(bus_.asyncCall(Call(QStringLiteral("GetCapabilities"))), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) {
            noServer(reply.error().message());
            return;
        }
        capabilities_ = reply.value();
        answered_ = true;
        setPresent(true);
        emit capabilitiesChanged();
    });
}

bool DesktopNotifications::showsActions() const {
    // Until the server has answered, buttons are assumed, so that a notice sent early does not go
    // out without them.
    return !answered_ || capabilities_.contains(QStringLiteral("actions"));
}

// The handle is counted here, apart from the server's id, so it can be returned before the server
// has seen the notice. Two posts under one handle before the send leave only the later notice, and
// a post cancels a close that has not gone out.
Notifications::Handle DesktopNotifications::post(const Notice& notice, Handle replaces) {
    const Handle handle = replaces != 0 ? replaces : next_++;
    Entry& entry = entries_[handle];
    entry.pending = notice;
    entry.closeWanted = false;
    schedule(handle);
    return handle;
}

void DesktopNotifications::close(Handle handle) {
    const auto it = entries_.find(handle);
    if (it == entries_.end()) return;
    // A notice still waiting is dropped: post() and close() in the same turn of the event loop
    // send nothing if the server had not shown the handle before.
    it->pending.reset();
    it->closeWanted = true;
    schedule(handle);
}

void DesktopNotifications::schedule(Handle handle) {
    Entry& entry = entries_[handle];
    // A handle is queued once; the queued send reads the Entry as it is by then, so later changes
    // are included.
    if (entry.scheduled) return;
    entry.scheduled = true;
    due_.push_back(handle);
    // The caller goes on with the alarm; the message leaves at the next turn of the event
    // loop, ahead of what else waits there (a shown window's layout and painting).
    if (due_.size() == 1)
        QCoreApplication::postEvent(this, new QEvent(SendEvent), Qt::HighEventPriority);
}

bool DesktopNotifications::event(QEvent* e) {
    if (e->type() != SendEvent) return QObject::event(e);
    // The queue is emptied before the sends, so a handle scheduled during the loop starts a new
    // queue with an event of its own.
    for (const Handle handle : std::exchange(due_, {})) {
        const auto it = entries_.find(handle);
        if (it == entries_.end()) continue;
        it->scheduled = false;
        send(handle);
    }
    return true;
}

void DesktopNotifications::send(Handle handle) {
    Entry& entry = entries_[handle];
    if (entry.asking) return;  // the answer sends what is pending
    if (entry.closeWanted) {
        sendClose(entry);
        return;
    }
    if (!entry.pending) return;
    // Emptied before the call: whatever is in pending when the answer comes is a newer notice.
    const Notice notice = *std::exchange(entry.pending, std::nullopt);

    const bool markup = capabilities_.contains(QStringLiteral("body-markup"));
    QStringList actions;
    if (showsActions()) {
        // The list runs key, label, key, label. With actions "a" and "b" and clickKey "b" it
        // becomes a, A, b, B, default, B: a click on the notice itself comes back as "default",
        // which actionInvoked() turns into "b" through the Entry's clickKey.
        for (const Action& a : notice.actions) actions << a.key << a.label;
        entry.clickKey.clear();
        for (const Action& a : notice.actions) {
            if (a.key == notice.clickKey) {
                actions << DefaultAction << a.label;
                entry.clickKey = a.key;
            }
        }
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.critical ? 2 : 1)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zorelik"));
    // Where the server keeps a list, the notice stays there after a button: it is the record.
    if (capabilities_.contains(QStringLiteral("persistence")))
        hints.insert(QStringLiteral("resident"), true);

    QDBusMessage call = Call(QStringLiteral("Notify"));
    // A server id of 0 asks for a new notice, another replaces the one shown. The body is escaped
    // only for a server that reads markup; elsewhere "a < b" would appear as "a &lt; b".
    call << appName_ << entry.serverId << iconName_ << notice.summary
         << (markup ? notice.body.toHtmlEscaped() : notice.body) << actions << hints
         << int(notice.critical ? 0 : -1);  // 0: never expires
    entry.asking = true;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The handle is captured, not the Entry: entries_ may move its values when it grows before the
    // answer comes.
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, handle](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                const auto it = entries_.find(handle);
                if (it == entries_.end()) return;
                it->asking = false;
                if (reply.isError()) {
                    noServer(reply.error().message());
                } else {
                    // The server may answer a replacement with a new id. If 7 was replaced and 9
                    // comes back, 7 must no longer lead to this handle.
                    if (it->serverId != 0 && it->serverId != reply.value())
                        byServerId_.remove(it->serverId);
                    it->serverId = reply.value();
                    byServerId_.insert(it->serverId, handle);
                }
                // A close asked for during the call had to wait until now, as CloseNotification
                // needs the id just received.
                if (it->pending || it->closeWanted) send(handle);
            });
}

void DesktopNotifications::sendClose(Entry& entry) {
    entry.closeWanted = false;
    if (entry.serverId == 0) return;
    QDBusMessage call = Call(QStringLiteral("CloseNotification"));
    call << entry.serverId;
    // Forgotten at once, so the NotificationClosed that follows finds no handle, and a later post
    // under the same handle starts with id 0, as a new notice.
    byServerId_.remove(entry.serverId);
    entry.serverId = 0;
    bus_.asyncCall(call);
}

void DesktopNotifications::setPresent(bool present) {
    const bool known = present_.has_value();
    present_ = present;
    // Only the first result is announced. serverLost() sets present_ to false rather than unknown,
    // so a restarted server does not emit serverKnown again.
    if (!known) emit serverKnown(present);
}

void DesktopNotifications::noServer(const QString& why) {
    setPresent(false);
    if (toldNoServer_) return;
    toldNoServer_ = true;
    std::fprintf(stderr,
                 "zorelik: no notification server (org.freedesktop.Notifications: %s); firings "
                 "leave no notification\n",
                 qPrintable(why));
}

void DesktopNotifications::serverLost() {
    // The entries stay, so the caller's handles remain usable; the next post under one is shown as
    // a new notice.
    for (Entry& e : entries_) e.serverId = 0;
    byServerId_.clear();
    tokens_.clear();
    capabilities_.clear();
    answered_ = false;
    present_ = false;
}

void DesktopNotifications::activationToken(uint id, const QString& token) {
    tokens_.insert(id, token);
}

void DesktopNotifications::actionInvoked(uint id, const QString& key) {
    // Taken out before the id is looked up, so that tokens for other programs' notices do not pile
    // up. A server that gives a token sends it ahead of ActionInvoked.
    const QString token = tokens_.take(id);
    const auto it = byServerId_.constFind(id);
    if (it == byServerId_.cend()) return;  // another program's notice
    const Handle handle = *it;
    const QString ours = key == DefaultAction ? entries_.value(handle).clickKey : key;
    if (!ours.isEmpty() && onAction) onAction(handle, ours, token);
}

void DesktopNotifications::notificationClosed(uint id, uint) {
    tokens_.remove(id);
    const auto it = byServerId_.find(id);
    if (it == byServerId_.end()) return;
    const auto entry = entries_.find(*it);
    // The Entry may already carry a newer id; the end of an old one must not clear it.
    if (entry != entries_.end() && entry->serverId == id) entry->serverId = 0;
    byServerId_.erase(it);
}

}  // namespace zorelik
