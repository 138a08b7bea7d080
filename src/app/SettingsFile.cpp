/*
 * Gets the settings path from a short-lived Settings object, built over a fresh rule store and a
 * stub host, so the name comes from IniFileName itself and not from a second copy of its logic.
 */
#include "app/SettingsFile.h"

#include "rules/RuleStore.h"
#include "rules/Settings.h"
#include "rules/SettingsHost.h"

namespace zorelik {

namespace {
// Working out the file's place reads nothing from the windows.
class NoWindows : public SettingsHost {
  public:
    // Getters answer false or empty and the other calls drop their arguments, so this host suits
    // path lookup only: anything loaded or saved through it would see or lose made-up window
    // state.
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
}  // namespace

QString SettingsFileOf(const QString& exePath) {
    // Declared before the temporary Settings that receives them, so both outlive it.
    RuleStore store;
    NoWindows host;
    return Settings(store, host, exePath).IniFileName();
}

}  // namespace zorelik
