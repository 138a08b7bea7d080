// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace zorelik {

// The desktop's notifications: a message that stays on screen (or in the desktop's list)
// until the user closes it, with buttons that call back into the program.
class Notifications {
  public:
    // Ours, not the server's: valid from post() on, and kept when the server replaces or
    // loses the notification behind it. 0 is none.
    using Handle = unsigned;

    struct Action {
        QString key;    // what onAction receives
        QString label;  // the button's text
    };
    struct Notice {
        QString summary;
        QString body;  // plain text; the adapter escapes it where the server reads markup
        QList<Action> actions;
        QString clickKey;       // the key of the action a click on the notice itself means, if any
        bool critical = false;  // stays until closed and goes over full-screen windows
    };

    virtual ~Notifications() = default;

    // Shows the notice, in place of the one behind replaces when that is given and still
    // shown, and returns its handle (replaces itself when given). Never waits for the
    // notification server: the request leaves from the event loop, after whatever the caller
    // starts next.
    virtual Handle post(const Notice& notice, Handle replaces = 0) = 0;
    // Takes the notice down, if it is still shown.
    virtual void close(Handle handle) = 0;
    // Whether the server shows buttons (until it has answered: assumed so).
    virtual bool showsActions() const = 0;

    // The user pressed a button of a notice or clicked it (key: the Action::key).
    // activationToken: what the server gave for bringing a window in front (Wayland's
    // xdg-activation), or empty.
    std::function<void(Handle, const QString& key, const QString& activationToken)> onAction;
};

}  // namespace zorelik
