// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/QtSoundDevice.h"

#include "platform/linux/PulseStream.h"
#include "platform/linux/SoundFileSource.h"

#include <sys/inotify.h>
#include <unistd.h>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace zorelik {

namespace {

// The user-interface thread writes the stream every FeedMs. ShortBufferMs rides out the
// moments it is busy on this kind of machine; a stream that ran dry all the same (a heavily
// loaded machine) gives this player's later streams LongBufferMs.
constexpr int ShortBufferMs = 40;
constexpr int LongBufferMs = 100;
constexpr int FeedMs = 5;
// The silence after the sound covers the stream's whole buffer plus a margin, so its last
// sample has been played before we stop.
constexpr int TailMarginMs = 20;
// How often a sound whose server is away looks for it again: a server that is back is heard
// within this time.
constexpr int RetryMs = 50;
// The longest a sound's end waits for the server to play out what it holds.
constexpr int DrainLimitMs = 1000;

// What makes a readied file stale: the file written, touched or gone; a name that leads to it
// made to lead elsewhere (a save that renames a new file over the old one).
constexpr uint32_t FileChanges =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t NameChanges = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                 IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

}  // namespace

struct QtSoundDevice::Stream {
    quint64 id = 0;
    QString fileName;
    QDateTime modified;  // the file as it was decoded: a file changed since is opened afresh
    qint64 size = -1;
    quint32 volume = 0;
    std::unique_ptr<SoundFileSource> source;
    std::unique_ptr<PulseStream> out;  // null while there is no server: nothing plays
    bool corked = false;
    QByteArray pending;     // read from the file, not yet taken by the stream
    bool wrote = false;     // the stream has had its first samples
    bool ended = false;     // the file and its tail are read: it ends once pending is written
    bool draining = false;  // all written: it stops once the server has played it out

    // While readied: the kernel's watches on the file (no name) and on the folders of the
    // names that lead to it (that name). Watched is false when they could not all be set.
    int inotify = -1;
    std::vector<std::pair<int, QByteArray>> watches;
    bool watched = false;
    bool changed = false;

    void unwatch() {
        for (const auto& w : watches) inotify_rm_watch(inotify, w.first);
        watches.clear();
        watched = false;
    }
    ~Stream() { unwatch(); }
};

// One nested wait: ended by the player, or by the event loop's own end (the program ends).
struct QtSoundDevice::Wait {
    QEventLoop loop;
    bool ended = false;
};

QtSoundDevice::QtSoundDevice() {
    feeder_.setTimerType(Qt::PreciseTimer);
    feeder_.setInterval(FeedMs);
    connect(&feeder_, &QTimer::timeout, this, &QtSoundDevice::feed);
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, &QtSoundDevice::retryOutput);
}

QtSoundDevice::~QtSoundDevice() {
    close();
    dropStream(prepared_);
    if (inotify_ >= 0) ::close(inotify_);
}

int QtSoundDevice::bufferMs() const {
    return ranDry_ ? LongBufferMs : ShortBufferMs;
}

std::unique_ptr<QtSoundDevice::Stream> QtSoundDevice::makeStream(const QString& fileName,
                                                                 quint32 volume, bool ahead) {
    auto source = SoundFileSource::openFile(fileName);
    if (!source) return nullptr;
    auto s = std::make_unique<Stream>();
    const QFileInfo info(fileName);
    s->id = ++streams_;
    s->fileName = fileName;
    s->modified = info.lastModified();
    s->size = info.size();
    s->volume = volume;
    s->source = std::move(source);
    s->source->setGains(float(volume & 0xFFFFu) / 0xFFFF, float(volume >> 16) / 0xFFFF);
    // Paused before anything is written: a write ahead of the pause would be heard. A stream
    // readied ahead is only started and left empty instead: the server plays nothing until
    // the first write, which then sounds at once, while letting a paused stream go costs two
    // round trips to the server.
    const bool attached = attachOutput(*s, !ahead);
    // Nothing is held ahead without a server: the firing looks for it again.
    if (ahead && !attached) return nullptr;
    // Readied ahead, the first samples are decoded now, so that the start only writes them.
    if (ahead) s->pending = s->source->read(s->out->bufferSize());
    return s;
}

bool QtSoundDevice::attachOutput(Stream& s, bool corked) {
    const QAudioFormat format = s.source->format();
    const qint64 wanted = format.bytesForDuration(bufferMs() * 1000);
    s.out = PulseStream::open(format, wanted, corked);
    s.corked = corked && s.out;
    s.wrote = false;  // a new stream, whose buffer is all free before its first write
    const qint64 buffer = std::max<qint64>(s.out ? s.out->bufferSize() : 0, wanted);
    s.source->setTailBytes(buffer + format.bytesForDuration(TailMarginMs * 1000));
    if (!s.out) return false;
    s.out->onFailed = [this, id = s.id] {
        // Not from inside the stream's own notice: the stream is deleted here.
        QMetaObject::invokeMethod(
            this, [this, id] { outputFailed(id); }, Qt::QueuedConnection);
    };
    s.out->onUnderflow = [this, id = s.id] {
        // A stream that runs dry before its end makes later streams longer.
        if (current_ && current_->id == id && current_->wrote && !current_->source->atEnd() &&
            playing_ && !ranDry_)
            noteRanDry();
    };
    return true;
}

void QtSoundDevice::outputFailed(quint64 id) {
    // A readied stream whose server went away is given up; the firing makes a new one.
    if (prepared_ && prepared_->id == id) dropStream(prepared_);
    if (!current_ || current_->id != id) return;
    current_->out.reset();
    current_->corked = false;
    // All of it was written: what the server held went with it.
    if (current_->draining) {
        stop();
        return;
    }
    // What plays now waits for the server, and goes on from here once it is back.
    feeder_.stop();
    if (playing_) retry_.start();
}

void QtSoundDevice::retryOutput() {
    if (!playing_ || !current_) {
        retry_.stop();
        return;
    }
    if (current_->out) {
        retry_.stop();
        return;
    }
    if (giveUp_.hasExpired()) {
        if (!heard_) PulseStream::tellSilent(QStringLiteral("the signal ") + current_->fileName);
        finish();
        return;
    }
    if (!attachOutput(*current_, false)) return;
    retry_.stop();
    feed();
    if (playing_) feeder_.start();
}

void QtSoundDevice::dropStream(std::unique_ptr<Stream>& stream) {
    // Giving a stream back never runs events: this may be inside our own call.
    stream.reset();
}

void QtSoundDevice::noteRanDry() {
    ranDry_ = true;
    std::fprintf(stderr, "zorelik: the sound stream ran dry; longer buffers from now on\n");
}

bool QtSoundDevice::prepare(const QString& fileName, quint32 volume) {
    dropStream(prepared_);
    prepared_ = makeStream(fileName, volume, true);
    if (prepared_) watchFile(*prepared_);
    return prepared_ != nullptr;
}

void QtSoundDevice::release() {
    dropStream(prepared_);
    // Started ahead for a firing that did not take it: it must not sound on by itself.
    if (startedAhead_) close();
}

void QtSoundDevice::watchFile(Stream& s) {
    if (inotify_ < 0) inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return;
    readFileEvents(nullptr);  // what came for the watches given back
    s.inotify = inotify_;
    const QByteArray path = QFile::encodeName(s.fileName);
    const int file = inotify_add_watch(inotify_, path.constData(), FileChanges);
    if (file < 0) return;
    s.watches.emplace_back(file, QByteArray());
    QStringList names{s.fileName};
    const QString target = QFileInfo(s.fileName).canonicalFilePath();
    if (!target.isEmpty() && target != QFileInfo(s.fileName).absoluteFilePath()) names << target;
    for (const QString& name : names) {
        const QFileInfo info(name);
        const int folder = inotify_add_watch(
            inotify_, QFile::encodeName(info.absolutePath()).constData(), NameChanges);
        if (folder < 0) return;
        s.watches.emplace_back(folder, QFile::encodeName(info.fileName()));
    }
    s.watched = true;
}

void QtSoundDevice::readFileEvents(Stream* s) {
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(inotify_, buf, sizeof buf);
        if (n <= 0) return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            inotify_event e{};
            std::memcpy(&e, buf + at, sizeof e);
            const char* name = buf + at + sizeof e;
            at += ssize_t(sizeof e + e.len);
            if (!s) continue;
            if (e.mask & IN_Q_OVERFLOW) s->changed = true;
            for (const auto& [wd, watchedName] : s->watches) {
                if (wd != e.wd) continue;
                // The file itself, the folder itself, or the name that leads to the file.
                if (watchedName.isEmpty() || e.len == 0 ||
                    watchedName == QByteArray(name, qsizetype(::strnlen(name, e.len))))
                    s->changed = true;
            }
        }
    }
}

bool QtSoundDevice::changedSinceReadied(Stream& s) {
    if (!s.watched) return true;  // not watched: only a look at the file could tell
    readFileEvents(&s);
    return s.changed;
}

bool QtSoundDevice::startPrepared() {
    if (!prepared_ || playing_) return false;
    // Asked of what this process already knows: the server thread's word on the stream, the
    // kernel's queue of the file's changes. A stale readying is given up, and the firing
    // opens the file afresh as it would have.
    if (!prepared_->out || prepared_->out->failed() || changedSinceReadied(*prepared_)) {
        dropStream(prepared_);
        return false;
    }
    close();
    current_ = std::move(prepared_);
    startedAhead_ = true;
    stopAtEnd();
    playing_ = true;
    heard_ = false;
    giveUp_.setRemainingTime(std::max<qint64>(current_->source->durationMs(), RetryMs));
    // Only the samples decoded ahead are written now; the feeder reads the file for the rest
    // (the stream holds bufferMs), after the firing's window work.
    Stream& s = *current_;
    const qint64 n = s.out->write(s.pending.constData(), s.pending.size());
    if (n > 0) {
        s.wrote = true;
        heard_ = true;
        s.pending.remove(0, n);
    }
    feeder_.start();
    s.unwatch();  // after the first samples: the next readying may watch the same file
    return true;
}

bool QtSoundDevice::open(const QString& fileName) {
    if (std::exchange(startedAhead_, false) && current_ && current_->fileName == fileName &&
        current_->volume == volume_) {
        // The firing's own open of the sound started ahead: it goes on as it plays.
        return true;
    }
    close();
    const bool ready =
        prepared_ && prepared_->fileName == fileName && prepared_->volume == volume_ &&
        prepared_->out && !prepared_->out->failed() && [&] {
            const QFileInfo info(fileName);
            return info.lastModified() == prepared_->modified && info.size() == prepared_->size;
        }();
    if (ready) {
        current_ = std::move(prepared_);
        current_->unwatch();
    } else {
        current_ = makeStream(fileName, volume_, false);
        if (!current_) return false;
    }
    stopAtEnd();
    return true;
}

void QtSoundDevice::stopAtEnd() {
    current_->source->onExhausted = [this, sound = ++sounds_] {
        // Let the stream take the last bytes it has just been given before it is stopped:
        // what is still pending goes first (on a busy machine that can be a whole buffer,
        // and with it the end of the sound that the silent tail was to push out).
        QMetaObject::invokeMethod(
            this,
            [this, sound] {
                if (sound != sounds_ || !current_) return;
                current_->ended = true;
                if (current_->pending.isEmpty() || !current_->out) endWhenPlayed();
            },
            Qt::QueuedConnection);
    };
}

bool QtSoundDevice::play() {
    if (!current_) return false;
    // Played to its end already: like any player at the end of its file, nothing more sounds.
    if (playing_ || (current_->source->atEnd() && current_->pending.isEmpty())) return true;
    playing_ = true;
    heard_ = false;
    // Without a server the sound waits for it, at most as long as it would have sounded.
    giveUp_.setRemainingTime(std::max<qint64>(current_->source->durationMs(), RetryMs));
    if (current_->out && current_->out->failed()) current_->out.reset();
    if (!current_->out) attachOutput(*current_, false);
    if (!current_->out) {
        retry_.start();
        return true;
    }
    if (current_->corked) {
        current_->out->setCorked(false);
        current_->corked = false;
    }
    feed();
    if (playing_) feeder_.start();
    return true;
}

void QtSoundDevice::feed() {
    if (!playing_ || !current_ || !current_->out) return;
    Stream& s = *current_;
    for (;;) {
        if (s.pending.isEmpty()) {
            if (s.source->atEnd()) return;
            s.pending = s.source->read(s.out->bufferSize());
            if (s.pending.isEmpty()) return;
        }
        const qint64 free = s.out->bytesFree();
        // The whole buffer free after the first write: the stream ran dry before we came back.
        if (s.wrote && free >= s.out->bufferSize() && !ranDry_) noteRanDry();
        const qint64 n = free <= 0 ? 0 : s.out->write(s.pending.constData(), s.pending.size());
        if (n <= 0) return;
        s.wrote = true;
        heard_ = true;
        s.pending.remove(0, n);
        if (s.ended && s.pending.isEmpty()) {
            endWhenPlayed();
            return;
        }
    }
}

void QtSoundDevice::endWhenPlayed() {
    if (!current_ || !current_->out) {
        stop();
        return;
    }
    if (std::exchange(current_->draining, true)) return;
    feeder_.stop();  // nothing is left to write
    // A stream given back drops what the server still holds of it: on a busy machine, the
    // sound's last samples. It is given back once the server has played it all, or after a
    // time that a server that still answers never needs.
    const quint64 sound = sounds_;
    current_->out->drain([this, sound] {
        // Not from inside the stream's own notice: the stream is deleted here.
        QMetaObject::invokeMethod(
            this,
            [this, sound] {
                if (sound == sounds_) stop();
            },
            Qt::QueuedConnection);
    });
    QTimer::singleShot(bufferMs() + DrainLimitMs, this, [this, sound] {
        if (sound == sounds_ && playing_ && current_ && current_->draining) stop();
    });
}

void QtSoundDevice::stop() {
    // The stream's queued samples go with it; a later play starts a new one from here.
    if (current_) {
        current_->out.reset();
        current_->corked = false;
    }
    finish();
}

void QtSoundDevice::finish() {
    feeder_.stop();
    retry_.stop();
    playing_ = false;
    for (Wait* wait : waits_) {
        wait->ended = true;
        wait->loop.quit();
    }
}

void QtSoundDevice::waitWhilePlaying() {
    // Another sound opened meanwhile ends this wait's loop; the wait goes on while it plays.
    while (playing_) {
        Wait wait;
        waits_.push_back(&wait);
        wait.loop.exec();
        std::erase(waits_, &wait);
        // The loop was ended from outside: the program is ending, and the sound ends with it.
        if (!wait.ended) {
            stop();
            return;
        }
    }
}

void QtSoundDevice::close() {
    startedAhead_ = false;
    dropStream(current_);
    finish();
}

void QtSoundDevice::setVolume(quint32 volume) {
    volume_ = volume;
    applyVolume();
}

void QtSoundDevice::applyVolume() {
    if (current_)
        current_->source->setGains(float(volume_ & 0xFFFFu) / 0xFFFF,
                                   float(volume_ >> 16) / 0xFFFF);
}

}  // namespace zorelik
