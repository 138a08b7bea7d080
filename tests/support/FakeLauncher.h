#pragma once

#include "platform/ShellLauncher.h"

#include <QList>
#include <QString>
#include <functional>

namespace zorelik::test {

// Records every launch instead of starting anything.
class FakeLauncher : public ShellLauncher {
  public:
    struct Launch {
        QString file, parameters, workingDir;
        bool operator==(const Launch&) const = default;
    };
    void ShellLaunch(const QString& file, const QString& parameters,
                     const QString& workingDir) override {
        launches.push_back({file, parameters, workingDir});
        if (onLaunch) onLaunch(launches.back());
    }
    QList<Launch> launches;
    std::function<void(const Launch&)> onLaunch;
};

}  // namespace zorelik::test
