// SPDX-License-Identifier: GPL-3.0-or-later
// The sound module: the Qt Multimedia player and tone output, loaded by the program at the
// first sound.
#include "platform/linux/SoundModuleEntry.h"

#include "platform/linux/QtSoundDevice.h"
#include "platform/linux/QtToneDevice.h"

extern "C" {
__attribute__((visibility("default"))) zorelik::SoundDevice* zorelik_new_player() {
    return new zorelik::QtSoundDevice;
}
__attribute__((visibility("default"))) zorelik::ToneDevice* zorelik_new_tones() {
    return new zorelik::QtToneDevice;
}
}
