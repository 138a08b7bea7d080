// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace zorelik {

using ProcessId = std::int64_t;  // 0: no process

}  // namespace zorelik
