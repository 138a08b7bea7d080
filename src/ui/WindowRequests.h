// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorelik {

// Sends the requests queued for the window system (a window to map, raise, activate) now,
// rather than when the event loop next waits: a firing's window appears before its signal,
// not after the signal has had the thread.
void SendWindowRequests();

}  // namespace zorelik
