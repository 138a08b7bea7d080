// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the sound module exports: plain C names, so the program finds them with dlsym. The
// module and the program are built together, so the objects cross as the ports they are.

namespace zorelik {
class SoundDevice;
class ToneDevice;
}  // namespace zorelik

#define ZORELIK_SOUND_MODULE "zorelik-sound.so"

// zorelik_new_player and zorelik_new_tones: each returns a new object that the caller owns and
// deletes through the port.
using ZorelikNewPlayer = zorelik::SoundDevice* (*)();
using ZorelikNewTones = zorelik::ToneDevice* (*)();
