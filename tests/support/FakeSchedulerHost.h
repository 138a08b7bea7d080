// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scheduler/SchedulerHost.h"

#include <QStringList>
#include <functional>

namespace zorelik::test {

// The editor and the TV settings window as the scheduler sees them; records what it was asked.
class FakeSchedulerHost : public SchedulerHost {
  public:
    int selectedRow() const override { return row; }
    void selectAndShowRule(int i) override {
        row = i;
        shown << i;
        if (onShow) onShow(i);
    }
    void setGroupCaption(const QString& c) override {
        caption = c;
        ++captionSets;
    }
    void holdSaves(bool on) override {
        if (onHoldSaves) onHoldSaves(on);
    }
    void saveHeld() override {
        if (onSaveHeld) onSaveHeld();
    }
    void actionFailed(const QString& message) override { actionFailures << message; }
    bool screenSaverOff() const override { return saverOff; }
    QString tvPath() const override { return path; }
    QString tvTitle() const override { return title; }

    int row = -1;
    QList<int> shown;
    std::function<void(int)> onShow;  // ShowRule may store the rule again, or throw
    std::function<void(bool)> onHoldSaves;
    std::function<void()> onSaveHeld;  // may throw
    QString caption;
    int captionSets = 0;
    QStringList actionFailures;
    bool saverOff = false;
    QString path;
    QString title;
};

}  // namespace zorelik::test
