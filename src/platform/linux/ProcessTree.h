// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProcessId.h"

namespace zorelik {

// Whether process is ancestor or descends from it, read from /proc: its chain of parents leads
// to ancestor, or it is in the session that ancestor leads (a descendant whose parent ended
// and which was handed to init keeps its session). The answer names the right processes only
// while ancestor's pid cannot be reused, that is while ancestor has not been reaped.
bool DescendsFrom(ProcessId process, ProcessId ancestor);

}  // namespace zorelik
