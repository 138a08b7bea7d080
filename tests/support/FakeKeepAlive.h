// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenSaverKeepAlive.h"

#include <QList>

namespace zorelik::test {

// Records the wanted state of every keep-alive call.
class FakeKeepAlive : public ScreenSaverKeepAlive {
  public:
    void keepAlive(bool wanted) override { calls << wanted; }
    QList<bool> calls;
};

}  // namespace zorelik::test
