// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorelik {

// A firing's save waits until its signal and action have begun: while held, the saves that
// showing its rule asks for are only noted; SaveHeld makes the one owed. Settings implements
// it.
class SaveGate {
  public:
    virtual ~SaveGate() = default;
    virtual void holdSaves(bool on) = 0;
    virtual void SaveHeld() = 0;  // throws AppError
};

}  // namespace zorelik
