// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SettingsLocation.h"

namespace zorelik {

// The settings file of the program at exePath: "<name without extension>.INI" beside it when
// that folder is writable, is not one of the system's program folders (a portable copy) and
// no one else can change that file (see OthersCanChange: a copy in /tmp or another user's
// folder); otherwise $XDG_CONFIG_HOME/zorelik/ (~/.config/zorelik/).
QString SettingsFileFor(const QString& exePath);
// What the start-up load reads: the settings file; but while the per-user file does not exist,
// an INI beside the program in a folder the user cannot write (a copy brought along, a shared
// installation), whose rules the first save then carries into the per-user file -- unless
// someone else can change it.
QString SettingsReadFileFor(const QString& exePath);
// The INI beside the program, when it is there and passed over because someone else can
// change it; otherwise empty.
QString SettingsRefusedFileFor(const QString& exePath);
// "<name without extension>.INI" beside the program, whether or not it is used.
QString SettingsFileBeside(const QString& exePath);

class LinuxSettingsLocation : public SettingsLocation {
  public:
    QString settingsFileFor(const QString& exePath) const override {
        return SettingsFileFor(exePath);
    }
    QString readFileFor(const QString& exePath) const override {
        return SettingsReadFileFor(exePath);
    }
    QString refusedFileFor(const QString& exePath) const override {
        return SettingsRefusedFileFor(exePath);
    }
};

}  // namespace zorelik
