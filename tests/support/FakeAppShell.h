// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AppShell.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zorelik::test {

// Records the window operations in order; the tray state follows them like the real shell's.
class FakeAppShell : public AppShell {
  public:
    bool trayActive() const override { return inTray; }
    bool trayAnimated() const override { return animated; }
    void setTrayAnimated(bool on) override {
        animated = on;
        log << (on ? "animate" : "still");
    }
    void restoreApplication() override {
        minimized = false;
        log << "restore";
    }
    void minimizeApplication() override {
        minimized = true;
        inTray = true;
        log << "minimize";
    }
    void bringToFront() override { log << "front"; }
    void processPendingEvents() override {
        ++pumps;
        if (onPump) onPump();
    }

    bool inTray = true;
    bool minimized = true;
    bool animated = false;
    int pumps = 0;
    std::function<void()> onPump;  // lets a test run nested handlers "from the event loop"
    QStringList log;
};

}  // namespace zorelik::test
