// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SettingsLocation.h"

namespace zorelik::test {

// The settings file as "<program>.INI" beside the program, for code that never loads or
// saves it; the tests of the file's place use the Linux adapter.
class FakeSettingsLocation : public SettingsLocation {
  public:
    QString settingsFileFor(const QString& exePath) const override {
        return exePath + QStringLiteral(".INI");
    }
};

}  // namespace zorelik::test
