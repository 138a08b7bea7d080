// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/Settings.h"
#include "rules/SettingsHost.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace zorelik::test {

// The widgets' side of the settings, as plain fields.
struct FakeSettingsHost : SettingsHost {
    bool ringOnEvent() const override { return ring; }
    void setRingOnEvent(bool on) override { ring = on; }
    bool screenSaverOff() const override { return screenSaver; }
    void setScreenSaverOff(bool on) override { screenSaver = on; }
    bool tvWindowExists() const override { return tvExists; }
    QString tvPath() const override { return path; }
    QString tvTitle() const override { return title; }
    void addRuleRow(const QString& text, bool checked) override {
        // rows and checks grow together, so index i in both is the same row.
        rows << text;
        checks << checked;
    }
    void selectRuleRow(int row) override { selected = row; }
    void showRule(int index) override {
        // Noted before the callback runs, so the index is in shown even when onShow throws.
        shown << index;
        if (onShow) onShow(index);
    }
    void startTick() override { ++tickStarts; }

    bool ring = true, screenSaver = false, tvExists = false;
    QString path, title;
    QStringList rows;
    QList<bool> checks;
    // Stays -1 until a row is selected.
    int selected = -1;
    QList<int> shown;
    int tickStarts = 0;
    std::function<void(int)> onShow;
};

// Start-up's part of the settings: load, the TV window takes the two texts, the loop starts.
inline void StartLikeTheProgram(Settings& settings, FakeSettingsHost& host) {
    // The order matters: the load runs while tvWindowExists() still answers false, and the two
    // texts are copied from the settings only after it. AppRunning turns true last, so the load
    // and the copying happen with the loop not yet marked as running.
    settings.LoadSettings();
    host.tvExists = true;
    host.path = settings.TVPath;
    host.title = settings.TVTitle;
    settings.AppRunning = true;
}

}  // namespace zorelik::test
