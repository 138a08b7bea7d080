// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace zorelik::test {

// What a StatusNotifierItem host sees of a program's item on the session bus, and what it
// does with it: the watcher's list, the item's properties, Activate, its dbusmenu.
class SniHost {
  public:
    struct Item {
        QString service;
        QString path;
    };

    SniHost();
    bool hostRegistered();
    // The item of that process among the watcher's registered items; none while unregistered.
    std::optional<Item> itemOf(qint64 pid);
    QVariant property(const Item& item, const QString& name);
    QString tooltipTitle(const Item& item);
    QByteArray iconPixmap(const Item& item);  // the pictures' bytes, all sizes one after another
    QString menuPath(const Item& item);
    bool activate(const Item& item);  // the host's left click
    // The menu's entries (id and label), as GetLayout gives them.
    QList<QPair<int, QString>> menu(const Item& item);
    bool click(const Item& item, const QString& label);  // an entry's "clicked" event

  private:
    QDBusConnection bus_;
};

}  // namespace zorelik::test
