// SPDX-License-Identifier: GPL-3.0-or-later
#include "SniHost.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace zorelik::test {

namespace {

// An a(iiay) array of pictures: their bytes one after the other.
QByteArray readPixmaps(const QDBusArgument& a) {
    // The sizes are read only to move the read position on to the bytes, so pictures of different
    // sizes run together with no boundary between them. An empty array gives an empty result.
    QByteArray all;
    a.beginArray();
    while (!a.atEnd()) {
        int w = 0, h = 0;
        QByteArray bytes;
        a.beginStructure();
        a >> w >> h >> bytes;
        a.endStructure();
        all += bytes;
    }
    a.endArray();
    return all;
}

const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");

// Properties.Get wraps its result in a D-Bus variant, and this takes off that one layer. Anything
// else passes through as it is, so an invalid value later converts to false or to an empty list.
QVariant Unwrap(const QVariant& v) {
    return v.canConvert<QDBusVariant>() ? v.value<QDBusVariant>().variant() : v;
}

// One node of a dbusmenu layout, (ia{sv}av), and its children.
void ReadNode(const QDBusArgument& a, QList<QPair<int, QString>>& out) {
    // Depth first, a parent before its children: a root 0 with no label over 1 "A" and 2 "B"
    // appends {1, A}, {2, B}. The order of reads must follow the signature, since each read moves
    // the argument on.
    a.beginStructure();
    int id = 0;
    QVariantMap props;
    a >> id >> props;
    // A node without a label is left out of the list, but its children are still read below.
    if (props.contains(QStringLiteral("label")))
        out.append({id, props.value(QStringLiteral("label")).toString()});
    a.beginArray();
    while (!a.atEnd()) {
        QDBusVariant child;
        a >> child;
        // Each child comes in its own variant, so it is read through an argument of its own and
        // the loop over the parent's array keeps its place.
        ReadNode(child.variant().value<QDBusArgument>(), out);
    }
    a.endArray();
    a.endStructure();
}

}  // namespace

SniHost::SniHost() : bus_(QDBusConnection::sessionBus()) {}

bool SniHost::hostRegistered() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        Watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage r = bus_.call(get, QDBus::Block, 2000);
    return r.type() == QDBusMessage::ReplyMessage && Unwrap(r.arguments().value(0)).toBool();
}

std::optional<SniHost::Item> SniHost::itemOf(qint64 pid) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        Watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Watcher << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusMessage r = bus_.call(get, QDBus::Block, 2000);
    if (r.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    // Watchers list a bus name, or a bus name and an object path ("name/path").
    for (const QString& entry : Unwrap(r.arguments().value(0)).toStringList()) {
        // ":1.42/Tray/Item" splits into ":1.42" and "/Tray/Item", keeping the slash that an object
        // path must start with; ":1.42" alone gets the default path.
        const qsizetype slash = entry.indexOf(u'/');
        Item item{slash < 0 ? entry : entry.left(slash),
                  slash < 0 ? QStringLiteral("/StatusNotifierItem") : entry.mid(slash)};
        // The bus itself is asked who owns the name. An entry whose owner has gone gives an
        // invalid reply and is passed over.
        const auto owner = bus_.interface()->servicePid(item.service);
        if (owner.isValid() && qint64(owner.value()) == pid) return item;
    }
    return std::nullopt;
}

QVariant SniHost::property(const Item& item, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        item.service, item.path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << ItemInterface << name;
    const QDBusMessage r = bus_.call(get, QDBus::Block, 2000);
    return r.type() == QDBusMessage::ReplyMessage ? Unwrap(r.arguments().value(0)) : QVariant();
}

QString SniHost::tooltipTitle(const Item& item) {
    // (sa(iiay)ss): icon name, pictures, title, text.
    const QDBusArgument a = property(item, QStringLiteral("ToolTip")).value<QDBusArgument>();
    QString icon, title, text;
    a.beginStructure();
    a >> icon;
    // Called for its side effect: it moves the shared read position past the pictures, so that the
    // title comes next.
    readPixmaps(a);
    a >> title >> text;
    a.endStructure();
    return title + text;
}

QByteArray SniHost::iconPixmap(const Item& item) {
    const QDBusArgument a = property(item, QStringLiteral("IconPixmap")).value<QDBusArgument>();
    return readPixmaps(a);
}

QString SniHost::menuPath(const Item& item) {
    return property(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
}

bool SniHost::activate(const Item& item) {
    QDBusMessage call = QDBusMessage::createMethodCall(item.service, item.path, ItemInterface,
                                                       QStringLiteral("Activate"));
    call << 10 << 10;
    // True means that the item replied within two seconds, not that a window has already appeared.
    return bus_.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

QList<QPair<int, QString>> SniHost::menu(const Item& item) {
    QList<QPair<int, QString>> entries;
    QDBusMessage call = QDBusMessage::createMethodCall(item.service, menuPath(item), MenuInterface,
                                                       QStringLiteral("GetLayout"));
    // From the root (0), to full depth (-1), with all properties (empty list).
    call << 0 << -1 << QStringList();
    const QDBusMessage r = bus_.call(call, QDBus::Block, 2000);
    // The layout is the second value of the reply, after the revision, so a shorter reply counts
    // as no menu.
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().size() < 2) return entries;
    ReadNode(r.arguments().at(1).value<QDBusArgument>(), entries);
    return entries;
}

bool SniHost::click(const Item& item, const QString& label) {
    // The layout is fetched anew for each click, so the id is current. With duplicate labels the
    // first entry is taken.
    for (const auto& [id, text] : menu(item)) {
        if (text != label) continue;
        QDBusMessage call = QDBusMessage::createMethodCall(item.service, menuPath(item),
                                                           MenuInterface, QStringLiteral("Event"));
        // The types matter as much as the values: Event takes its data as a variant and its
        // timestamp unsigned, hence the wrapping and 0u.
        call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        return bus_.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

}  // namespace zorelik::test
