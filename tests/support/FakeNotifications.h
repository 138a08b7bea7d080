// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Notifications.h"

#include <QList>
#include <QMap>

namespace zorelik::test {

// A notification server in memory: what is shown under each handle, every post in order, and
// the user's button presses.
class FakeNotifications : public Notifications {
  public:
    struct Post {
        Handle handle;
        Handle replaces;
        Notice notice;
    };

    Handle post(const Notice& notice, Handle replaces = 0) override {
        const Handle h = replaces != 0 ? replaces : next_++;
        posts << Post{h, replaces, notice};
        shown[h] = notice;
        return h;
    }
    void close(Handle handle) override { shown.remove(handle); }
    bool showsActions() const override { return true; }

    // The user presses the button with this key (its label must be on the notice).
    bool press(Handle handle, const QString& key, const QString& token = {}) {
        if (!shown.contains(handle)) return false;
        bool offered = false;
        for (const Action& a : shown[handle].actions) offered = offered || a.key == key;
        if (!offered || !onAction) return false;
        onAction(handle, key, token);
        return true;
    }
    // The user clicks the notice itself.
    bool click(Handle handle) {
        if (!shown.contains(handle) || shown[handle].clickKey.isEmpty() || !onAction) return false;
        onAction(handle, shown[handle].clickKey, {});
        return true;
    }
    bool offers(Handle handle, const QString& key) const {
        for (const Action& a : shown.value(handle).actions)
            if (a.key == key) return true;
        return false;
    }

    QList<Post> posts;
    QMap<Handle, Notice> shown;

  private:
    Handle next_ = 1;
};

}  // namespace zorelik::test
