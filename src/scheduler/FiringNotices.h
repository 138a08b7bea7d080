// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Notifications.h"
#include "rules/RuleStore.h"

#include <QString>
#include <array>
#include <functional>

namespace zorelik {

// The trace a firing leaves on the desktop: one notification per rule, which the rule's
// repetitions replace and another rule's firing leaves alone. Its texts live here only.
class FiringNotices {
  public:
    // Action keys.
    static inline const QString SwitchOffKey = QStringLiteral("switch-off");
    static inline const QString OpenKey = QStringLiteral("open");

    explicit FiringNotices(Notifications& notifications);
    FiringNotices(const FiringNotices&) = delete;
    FiringNotices& operator=(const FiringNotices&) = delete;

    // Rule `rule` fires with this text. repetitionsLeft: for a repetition of the rule's
    // signal, the repetitions still to come counting this one (the repetition timer's Tag).
    void fired(int rule, const QString& text, int repetitionsLeft = 0);
    // The rule's repetition has been switched off: a notice that announced more rings says so.
    void repetitionSwitchedOff(int rule);
    // The program that rule `rule` starts did not start: its notice says why (the message
    // names the path), until the rule fires again.
    void actionFailed(int rule, const QString& message);
    // Rule s has been deleted: the notices follow their rules; its own stays as a record.
    void ruleDeleted(int s);

    // "Отключить звонок" on the notice of rule `rule` (-1 when that rule has been deleted).
    std::function<void(int rule)> onSwitchOff;
    // "Открыть", or a click on the notice: the main window up and in front (with the
    // server's activation token, when it gave one).
    std::function<void(const QString& activationToken)> onOpen;

    // The notice of rule windows that went by unseen (one line each): "Открыть" only.
    static Notifications::Notice MissedNotice(const QString& lines);

    // The notice of a firing; repetition k of `of` (0: the firing itself); switchedOff: the
    // rule's repetition will not ring again; failure: why its program did not start, if so.
    static Notifications::Notice FiringNotice(const QString& text, int repetition, bool switchedOff,
                                              const QString& failure = {});

  private:
    struct Shown {
        Notifications::Handle handle = 0;
        QString text;
        QString failure;           // why the firing's program did not start
        bool switchedOff = false;  // the notice says the repetition is off
        int repetition = 0;
        bool announcesRings = false;  // the notice speaks of rings still to come
    };
    void actionInvoked(Notifications::Handle handle, const QString& key,
                       const QString& activationToken);

    Notifications& notifications_;
    std::array<Shown, MaxRules> shown_;
};

}  // namespace zorelik
