// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/SettingsHost.h"

namespace zorelik::test {

// A settings host for code that needs a Settings object but never loads or saves it.
class QuietSettingsHost : public SettingsHost {
  public:
    bool ringOnEvent() const override { return false; }
    void setRingOnEvent(bool) override {}
    bool screenSaverOff() const override { return false; }
    void setScreenSaverOff(bool) override {}
    bool tvWindowExists() const override { return false; }
    QString tvPath() const override { return {}; }
    QString tvTitle() const override { return {}; }
    void addRuleRow(const QString&, bool) override {}
    void selectRuleRow(int) override {}
    void showRule(int) override {}
    void startTick() override {}
};

}  // namespace zorelik::test
