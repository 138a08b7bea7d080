// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/QtSoundDevice.h"

#include "platform/linux/SoundFileSource.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <cstdio>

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

}  // namespace

struct QtSoundDevice::Stream {
    QString fileName;
    QDateTime modified;  // the file as it was decoded: a file changed since is opened afresh
    qint64 size = -1;
    quint32 volume = 0;
    std::unique_ptr<SoundFileSource> source;
    QAudioSink* sink = nullptr;  // null when the output refused the stream: nothing plays
    QIODevice* io = nullptr;
    QByteArray pending;  // read from the file, not yet taken by the stream
    bool wrote = false;  // the stream has had its first samples
};

QtSoundDevice::QtSoundDevice() {
    feeder_.setTimerType(Qt::PreciseTimer);
    feeder_.setInterval(FeedMs);
    connect(&feeder_, &QTimer::timeout, this, &QtSoundDevice::feed);
}

QtSoundDevice::~QtSoundDevice() {
    close();
    dropStream(prepared_);
}

int QtSoundDevice::bufferMs() const {
    return ranDry_ ? LongBufferMs : ShortBufferMs;
}

std::unique_ptr<QtSoundDevice::Stream> QtSoundDevice::makeStream(const QString& fileName,
                                                                 quint32 volume, bool ahead) {
    auto source = SoundFileSource::openFile(fileName);
    if (!source) return nullptr;
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    const QAudioFormat format = source->format();
    if (output.isNull() || !output.isFormatSupported(format)) return nullptr;
    auto s = std::make_unique<Stream>();
    const QFileInfo info(fileName);
    s->fileName = fileName;
    s->modified = info.lastModified();
    s->size = info.size();
    s->volume = volume;
    s->source = std::move(source);
    s->source->setGains(float(volume & 0xFFFFu) / 0xFFFF, float(volume >> 16) / 0xFFFF);
    const int bufferMs = this->bufferMs();
    s->sink = new QAudioSink(output, format, this);
    s->sink->setBufferSize(format.bytesForDuration(bufferMs * 1000));
    // Paused before anything is written: a write ahead of the pause would be heard. A stream
    // readied ahead is only started and left empty instead: the server plays nothing until
    // the first write, which then sounds at once, while letting a paused stream go costs two
    // round trips to the server.
    s->io = s->sink->start();
    if (s->io && !ahead) s->sink->suspend();
    if (!s->io || s->sink->state() == QAudio::StoppedState) {
        s->sink->deleteLater();
        s->sink = nullptr;
        s->io = nullptr;
    }
    const qint64 buffer = std::max<qint64>(s->sink ? s->sink->bufferSize() : 0,
                                           format.bytesForDuration(bufferMs * 1000));
    s->source->setTailBytes(buffer + format.bytesForDuration(TailMarginMs * 1000));
    // Readied ahead, the first samples are decoded now, so that the start only writes them.
    if (ahead) s->pending = s->source->read(buffer);
    return s;
}

void QtSoundDevice::dropStream(std::unique_ptr<Stream>& stream) {
    if (!stream) return;
    if (stream->sink) {
        stream->sink->disconnect(this);
        stream->sink->stop();
        // Deleting a sink runs pending events; never do that in the middle of our own call.
        stream->sink->deleteLater();
    }
    stream.reset();
}

void QtSoundDevice::noteRanDry() {
    ranDry_ = true;
    std::fprintf(stderr, "zorelik: the sound stream ran dry; longer buffers from now on\n");
}

bool QtSoundDevice::prepare(const QString& fileName, quint32 volume) {
    dropStream(prepared_);
    prepared_ = makeStream(fileName, volume, true);
    return prepared_ != nullptr;
}

void QtSoundDevice::release() {
    dropStream(prepared_);
}

bool QtSoundDevice::open(const QString& fileName) {
    close();
    const bool ready =
        prepared_ && prepared_->fileName == fileName && prepared_->volume == volume_ && [&] {
            const QFileInfo info(fileName);
            return info.lastModified() == prepared_->modified && info.size() == prepared_->size;
        }();
    if (ready) {
        current_ = std::move(prepared_);
    } else {
        current_ = makeStream(fileName, volume_, false);
        if (!current_) return false;
    }
    current_->source->onExhausted = [this, sound = ++sounds_] {
        // Let the sink write the last bytes it has just taken before it is stopped.
        QMetaObject::invokeMethod(
            this,
            [this, sound] {
                if (sound == sounds_) stop();
            },
            Qt::QueuedConnection);
    };
    if (QAudioSink* sink = current_->sink) {
        // A failed stream ends the wait; one that runs dry before its end makes later streams
        // longer.
        connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
            if (!current_ || current_->sink != sink) return;
            if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) finish();
            if (state == QAudio::IdleState && sink->error() == QAudio::UnderrunError &&
                !current_->source->atEnd() && playing_ && !ranDry_)
                noteRanDry();
        });
    }
    return true;
}

bool QtSoundDevice::play() {
    if (!current_) return false;
    // Played to its end already: like any player at the end of its file, nothing more sounds.
    if (playing_ || (current_->source->atEnd() && current_->pending.isEmpty())) return true;
    QAudioSink* sink = current_->sink;
    if (!sink) return true;  // refused by the output: nothing plays
    if (sink->state() == QAudio::SuspendedState) {
        sink->resume();
    } else if (!current_->io || sink->state() == QAudio::StoppedState) {
        current_->io = sink->start();  // stopped before: a new stream from where it stood
    }
    if (!current_->io || sink->state() == QAudio::StoppedState) return true;
    playing_ = true;
    feed();
    if (playing_) feeder_.start();
    return true;
}

void QtSoundDevice::feed() {
    if (!playing_ || !current_ || !current_->io) return;
    Stream& s = *current_;
    for (;;) {
        if (s.pending.isEmpty()) {
            if (s.source->atEnd()) return;
            s.pending = s.source->read(s.sink->bufferSize());
            if (s.pending.isEmpty()) return;
        }
        const qint64 free = s.sink->bytesFree();
        // The whole buffer free after the first write: the stream ran dry before we came back.
        if (s.wrote && free >= s.sink->bufferSize() && !ranDry_) noteRanDry();
        const qint64 n = free <= 0 ? 0
                                   : s.io->write(s.pending.constData(),
                                                 std::min<qint64>(free, s.pending.size()));
        if (n <= 0) return;
        s.wrote = true;
        s.pending.remove(0, n);
    }
}

void QtSoundDevice::stop() {
    if (current_ && current_->sink) current_->sink->stop();
    finish();
}

void QtSoundDevice::finish() {
    feeder_.stop();
    playing_ = false;
    for (QEventLoop* wait : waits_) wait->quit();
}

void QtSoundDevice::waitWhilePlaying() {
    while (playing_) {
        QEventLoop wait;
        waits_.push_back(&wait);
        wait.exec();
        std::erase(waits_, &wait);
    }
}

void QtSoundDevice::close() {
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
