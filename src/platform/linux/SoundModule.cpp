// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SoundModule.h"

#include "platform/linux/SoundModuleEntry.h"

#include <dlfcn.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

namespace zorelik {

// Passes sound and tone calls on to two objects created by a shared library. Calls that start,
// ready or set something, and the volume query, go through load(), which opens the library at the
// first of them. Stopping, waiting, releasing and asking whether a sound plays act on what is
// there already and never cause a load. The two objects are created together, so once load() has
// succeeded either can be used.
SoundModule::SoundModule() = default;
SoundModule::~SoundModule() = default;

bool SoundModule::load() const {
    if (tried_) return player_ != nullptr;
    // Set before the attempt, so a failure is final for this object: later calls return false at
    // once and the message is printed a single time.
    tried_ = true;
    // Only these places, never a search path: the module runs as part of the program.
    const QString dir = QCoreApplication::applicationDirPath();
    // The second place suits a bin and lib pair: a program in /opt/x/bin finds /opt/x/lib/zorelik.
    const QString places[] = {dir + "/lib/zorelik", dir + "/../lib/zorelik",
                              QStringLiteral(ZORELIK_INSTALLED_MODULE_DIR)};
    void* module = nullptr;
    // Stands if no place holds the file; otherwise the loader's error from the last file that
    // failed replaces it.
    QString failure = "not found beside the program nor in " ZORELIK_INSTALLED_MODULE_DIR;
    for (const QString& place : places) {
        const QString file = place + "/" ZORELIK_SOUND_MODULE;
        if (!QFileInfo::exists(file)) continue;
        // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, instead of at a
        // later call. RTLD_LOCAL keeps the module's symbols from serving libraries loaded
        // afterwards.
        module = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (module) break;
        failure = QString::fromLocal8Bit(::dlerror());
    }
    if (!module) {
        std::fprintf(stderr, "zorelik: no sound output: %s: %s\n", ZORELIK_SOUND_MODULE,
                     qPrintable(failure));
        return false;
    }
    const auto newPlayer =
        reinterpret_cast<ZorelikNewPlayer>(::dlsym(module, "zorelik_new_player"));
    const auto newTones = reinterpret_cast<ZorelikNewTones>(::dlsym(module, "zorelik_new_tones"));
    // Both entries are required before either object is made, so there is never a player without
    // tones.
    if (!newPlayer || !newTones) {
        std::fprintf(stderr, "zorelik: no sound output: %s is not this program's sound module\n",
                     ZORELIK_SOUND_MODULE);
        return false;  // left loaded: unloading a library that Qt may have touched is unsafe
    }
    // The module stays loaded for the life of the program, past these objects.
    player_.reset(newPlayer());
    tones_.reset(newTones());
    return true;
}

bool SoundModule::open(const QString& fileName) {
    return load() && player_->open(fileName);
}
bool SoundModule::play() {
    return load() && player_->play();
}
bool SoundModule::playing() const {
    return player_ && player_->playing();
}
void SoundModule::stop() {
    if (player_) player_->stop();
}
void SoundModule::waitWhilePlaying() {
    if (player_) player_->waitWhilePlaying();
}
std::optional<quint32> SoundModule::volume() const {
    return load() ? player_->volume() : std::nullopt;
}
void SoundModule::setVolume(quint32 volume) {
    if (load()) player_->setVolume(volume);
}

bool SoundModule::prepare(const QString& fileName, quint32 volume) {
    return load() && player_->prepare(fileName, volume);
}
void SoundModule::release() {
    if (player_) player_->release();
    if (tones_) tones_->release();
}
bool SoundModule::startPrepared() {
    // Nothing is readied before the module is loaded.
    return player_ && player_->startPrepared();
}
void SoundModule::prepare(const std::vector<Tone>& tones) {
    if (load()) tones_->prepare(tones);
}

void SoundModule::tone(int frequencyHz, int durationMs) {
    // Without a module the call still blocks for the tone's length, so a sequence of tones keeps
    // its timing. The check above zero matters because a negative length cast to ulong would
    // become a huge sleep.
    if (load())
        tones_->tone(frequencyHz, durationMs);
    else if (durationMs > 0)
        QThread::msleep(ulong(durationMs));
}

}  // namespace zorelik
