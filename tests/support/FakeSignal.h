// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "signal/SignalPort.h"

#include <QStringList>
#include <functional>

namespace zorelik::test {

// Records every PlaySignal; duringPlay lets a test run nested ticks while a "sound" plays.
class FakeSignal : public SignalPort {
  public:
    void PlaySignal(const QString& fileName) override {
        played << fileName;
        if (duringPlay) duringPlay(fileName);
    }
    QStringList played;
    std::function<void(const QString&)> duringPlay;
};

}  // namespace zorelik::test
