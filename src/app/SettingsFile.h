#pragma once

#include <QString>

namespace zorelik {

// The settings file the program at exePath uses, worked out before any window exists.
QString SettingsFileOf(const QString& exePath);

}  // namespace zorelik
