// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenSaverKeepAlive.h"
#include "platform/linux/XcbConnection.h"

#include <QObject>

namespace zorelik {

// While wanted: holds an inhibit of the session's org.freedesktop.ScreenSaver service (asked
// for without waiting; fine when no service answers, asked again a minute later) and resets
// the X server's screen-saver timer on every call. No input is sent to any program.
class ScreenSaverInhibitor : public ScreenSaverKeepAlive {
  public:
    explicit ScreenSaverInhibitor(QByteArray display = {});  // empty: $DISPLAY
    ~ScreenSaverInhibitor() override;

    void keepAlive(bool wanted) override;

    bool holdsInhibit() const { return state_ == State::Held; }

  private:
    enum class State { Idle, Asking, Held };
    static constexpr int RetryTicks = 60;

    void inhibit();
    void uninhibit();

    XcbConnection x_;
    QObject context_;  // owns the pending calls; their answers die with it
    State state_ = State::Idle;
    bool wanted_ = false;
    uint cookie_ = 0;
    int ticksSinceFailure_ = -1;  // -1: no failed attempt to wait out
};

}  // namespace zorelik
