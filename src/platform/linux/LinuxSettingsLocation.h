// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SettingsLocation.h"

namespace zorelik {

// The settings file of the program at exePath: "<name without extension>.INI" beside it when
// that folder is writable and is not one of the system's program folders (a portable copy);
// otherwise $XDG_CONFIG_HOME/zorelik/ (~/.config/zorelik/).
QString SettingsFileFor(const QString& exePath);
// What the start-up load reads: the settings file; but while the per-user file does not exist,
// an INI beside the program in a folder the user cannot write (a copy brought along, a shared
// installation), whose rules the first save then carries into the per-user file.
QString SettingsReadFileFor(const QString& exePath);

class LinuxSettingsLocation : public SettingsLocation {
  public:
    QString settingsFileFor(const QString& exePath) const override {
        return SettingsFileFor(exePath);
    }
    QString readFileFor(const QString& exePath) const override {
        return SettingsReadFileFor(exePath);
    }
};

}  // namespace zorelik
