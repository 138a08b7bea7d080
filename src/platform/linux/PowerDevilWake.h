// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WakeAlarm.h"

#include <QDBusConnection>
#include <QString>
#include <functional>
#include <optional>

namespace zorelik {

// The wake through KDE Plasma's power manager (PowerDevil, org.kde.Solid.PowerManagement on the
// session bus), which arms the machine's wake alarm for a session's programs: scheduleWakeup
// for the moment, clearWakeup for the one it replaces.
class PowerDevilWake : public WakeAlarm {
  public:
    explicit PowerDevilWake(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PowerDevilWake() override;

    // The power manager is on the bus.
    static bool Present(const QDBusConnection& bus = QDBusConnection::sessionBus());

    void arm(qint64 epochSecond) override;
    void clear() override;

    std::function<void(qint64 epochSecond)> onArmed;
    // The call failed: the bus's error message.
    std::function<void(const QString& why)> onFailed;

  private:
    QDBusConnection bus_;
    std::optional<uint> cookie_;
    qint64 at_ = 0;
};

}  // namespace zorelik
