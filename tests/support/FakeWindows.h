// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/TopLevelWindows.h"

#include <QList>
#include <QMap>
#include <QStringList>

namespace zorelik::test {

// A desktop of titled windows in enumeration order, each of a process or none; records closes
// and focus changes.
class FakeWindows : public TopLevelWindows {
  public:
    // Handles count up from 0x400001, the second window getting 0x400002, so 0 stays free to mean
    // no window in active. A pid of 0 is not stored; process() then answers 0 by the map's
    // default.
    WindowId add(const QString& title, ProcessId pid = 0) {
        const WindowId w = next++;
        order.push_back(w);
        titles[w] = title;
        if (pid != 0) pids[w] = pid;
        return w;
    }
    void remove(WindowId w) {
        order.removeAll(w);
        titles.remove(w);
    }

    std::vector<WindowId> enumerate() override {
        ++enumerations;
        // A copy, so windows may be added or removed while the caller walks it.
        return {order.begin(), order.end()};
    }
    QString title(WindowId w) override { return titles.value(w); }
    ProcessId process(WindowId w) override { return pids.value(w); }
    bool exists(WindowId w) override { return titles.contains(w); }
    WindowId foreground() override { return active; }
    void setForeground(WindowId w) override {
        active = w;
        foregroundSets << w;
    }
    // Only noted: the window still exists until the test calls remove(), which lets it act as one
    // that ignores or delays its closing.
    void close(WindowId w) override { closed << w; }

    QList<WindowId> order;
    QMap<WindowId, QString> titles;
    QMap<WindowId, ProcessId> pids;
    WindowId active = 0;
    WindowId next = 0x400001;
    int enumerations = 0;
    QList<WindowId> foregroundSets;
    QList<WindowId> closed;
};

}  // namespace zorelik::test
