#include "platform/linux/QtSoundDevice.h"

#include "platform/linux/SoundFileSource.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QEventLoop>
#include <QMediaDevices>

namespace zorelik {

namespace {

// Small enough for a quick start and a quick stop, large enough to ride out a busy moment of
// the user-interface thread, which feeds the stream.
constexpr int BufferMs = 100;
// Pull-mode feeding goes in periods of this length; the silence after the sound covers the
// stream's whole buffer plus one period, so its last sample has been played before we stop.
constexpr int FeedPeriodMs = 20;

}  // namespace

QtSoundDevice::QtSoundDevice() = default;

QtSoundDevice::~QtSoundDevice() {
    close();
}

bool QtSoundDevice::open(const QString& fileName) {
    close();
    auto source = SoundFileSource::openFile(fileName);
    if (!source) return false;
    QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull() || !output.isFormatSupported(source->format())) return false;
    output_ = std::move(output);
    source_ = std::move(source);
    source_->onExhausted = [this, sound = ++sounds_] {
        // Let the sink write the last bytes it has just read before it is stopped.
        QMetaObject::invokeMethod(
            this,
            [this, sound] {
                if (sound == sounds_) stop();
            },
            Qt::QueuedConnection);
    };
    applyVolume();
    return true;
}

bool QtSoundDevice::play() {
    if (!source_) return false;
    // Played to its end already: like any player at the end of its file, nothing more sounds.
    if (playing_ || source_->atEnd()) return true;
    const QAudioFormat format = source_->format();
    const auto tailFor = [&](qint64 bufferBytes) {
        return std::max<qint64>(bufferBytes, format.bytesForDuration(BufferMs * 1000)) +
               format.bytesForDuration(FeedPeriodMs * 1000);
    };
    if (!sink_) {
        sink_ = new QAudioSink(output_, format, this);
        sink_->setBufferSize(format.bytesForDuration(BufferMs * 1000));
        // A failed stream ends the wait; a stream that merely runs dry in a busy moment does not.
        connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError)
                finish();
        });
    }
    source_->setTailBytes(tailFor(0));
    sink_->start(source_.get());
    if (sink_->state() == QAudio::StoppedState) return true;  // refused: nothing plays
    source_->setTailBytes(tailFor(sink_->bufferSize()));
    playing_ = true;
    return true;
}

void QtSoundDevice::stop() {
    if (sink_) sink_->stop();
    finish();
}

void QtSoundDevice::finish() {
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
    if (sink_) {
        sink_->disconnect(this);
        sink_->stop();
        // Deleting a sink runs pending events; never do that in the middle of our own call.
        sink_->deleteLater();
        sink_ = nullptr;
    }
    source_.reset();
    finish();
}

void QtSoundDevice::setVolume(quint32 volume) {
    volume_ = volume;
    applyVolume();
}

void QtSoundDevice::applyVolume() {
    if (source_)
        source_->setGains(float(volume_ & 0xFFFFu) / 0xFFFF, float(volume_ >> 16) / 0xFFFF);
}

}  // namespace zorelik
