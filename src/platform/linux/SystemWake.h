// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WakeAlarm.h"
#include "platform/linux/HelperWake.h"
#include "platform/linux/PowerDevilWake.h"

#include <QDBusConnection>
#include <QString>
#include <functional>
#include <memory>

namespace zorelik {

// The computer's wake, the way this desktop allows: KDE Plasma's power manager when it is on
// the session bus (no privilege needed), else the helper zorelik-wake beside the program.
// Without either, or when the helper may not arm a wake alarm, nothing is armed and the status
// says why (on stderr once).
class SystemWake : public WakeAlarm {
  public:
    explicit SystemWake(const QString& programDir,
                        QDBusConnection session = QDBusConnection::sessionBus());
    ~SystemWake() override;

    void arm(qint64 epochSecond) override;
    void clear() override;
    // Before a sleep: waits (up to timeoutMs) until the wake asked for is really armed.
    void settle(int timeoutMs);

    // One line for the window: the wake armed and how, or why there is none.
    const QString& status() const { return status_; }
    // Called whenever the status changes.
    std::function<void(const QString&)> onStatus;

  private:
    void armed(qint64 epochSecond, const char* how);
    void cannot(const QString& why);
    void setStatus(const QString& text);

    std::unique_ptr<PowerDevilWake> powerDevil_;
    std::unique_ptr<HelperWake> helper_;
    bool powerDevilFailed_ = false;
    QString status_;
    bool toldStderr_ = false;
};

}  // namespace zorelik
