// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ToneDevice.h"

#include <QStringList>

namespace zorelik::test {

// Writes each tone as "tone FREQUENCY DURATION" to a log that a test may share.
class FakeToneDevice : public ToneDevice {
  public:
    explicit FakeToneDevice(QStringList& journal) : log(journal) {}
    void tone(int frequencyHz, int durationMs) override {
        log << QStringLiteral("tone %1 %2").arg(frequencyHz).arg(durationMs);
    }
    QStringList& log;
};

}  // namespace zorelik::test
