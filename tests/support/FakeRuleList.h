// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/RuleList.h"
#include "rules/Settings.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace zorelik::test {

// The editor's rule list as the settings' load and the scheduler see it; records what it was
// asked.
class FakeRuleList : public RuleList {
  public:
    void addRuleRow(const QString& text, bool checked) override {
        rows << text;
        checks << checked;
    }
    void selectRuleRow(int r) override { row = r; }
    int selectedRow() const override { return row; }
    void ShowRule(int index) override {
        shown << index;
        if (onShow) onShow(index);
    }
    void showRuleState(const QString& c) override {
        caption = c;
        ++captionSets;
    }
    void setRingOnEvent(bool on) override { ring = on; }

    QStringList rows;
    QList<bool> checks;
    int row = -1;  // the selected row
    QList<int> shown;
    std::function<void(int)> onShow;  // ShowRule may store the rule again, or throw
    QString caption;
    int captionSets = 0;
    bool ring = true;
};

// The settings' hold on a firing's saves, as the scheduler sees it.
class FakeSaveGate : public SaveGate {
  public:
    void holdSaves(bool on) override {
        if (onHoldSaves) onHoldSaves(on);
    }
    void SaveHeld() override {
        if (onSaveHeld) onSaveHeld();
    }
    std::function<void(bool)> onHoldSaves;
    std::function<void()> onSaveHeld;  // may throw
};

// Start-up's part of the settings: the load (which readies the scheduler and starts the tick:
// counted in ticks), then the loop starts.
inline void StartLikeTheProgram(Settings& settings, RuleList& list, int* ticks = nullptr) {
    settings.LoadSettings(list, [ticks] {
        if (ticks) ++*ticks;
    });
    settings.AppRunning = true;
}

}  // namespace zorelik::test
