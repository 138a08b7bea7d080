#pragma once

#include <cstdint>

namespace zorelik {

// Asks the window manager to map a not yet mapped top-level window minimised (ICCCM initial
// state Iconic) rather than showing it first. Nothing off X11.
void SetInitiallyIconic(std::uintptr_t nativeWindow);

}  // namespace zorelik
