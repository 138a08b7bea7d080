#pragma once

#include "platform/SettingsLocation.h"

namespace zorelik {

// The settings file of the program at exePath: "<name without extension>.INI" beside it when
// that folder is writable and is not one of the system's program folders (a portable copy);
// otherwise $XDG_CONFIG_HOME/zorelik/ (~/.config/zorelik/). Worked out afresh on every call.
QString SettingsFileFor(const QString& exePath);

class LinuxSettingsLocation : public SettingsLocation {
  public:
    QString settingsFileFor(const QString& exePath) const override {
        return SettingsFileFor(exePath);
    }
};

}  // namespace zorelik
