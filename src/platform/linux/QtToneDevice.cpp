#include "platform/linux/QtToneDevice.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace zorelik {

namespace {

// Room for 100 ms of a tone: a write that comes late (a busy machine, a slow build) still finds
// the stream playing instead of a gap inside the tone.
constexpr int BufferMs = 100;
// A stream that has just opened first gets this much silence: the writer then stays that far
// ahead of what is heard, so the events handled between two tones cannot leave a gap.
constexpr int LeadMs = 50;
constexpr int IdleCloseMs = 1000;
constexpr int EdgeMs = 2;
constexpr float Amplitude = 0.7f;
constexpr auto WritePause = std::chrono::milliseconds(4);

QAudioFormat toneFormat() {
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Float);
    format.setChannelCount(1);
    format.setSampleRate(QtToneDevice::SampleRate);
    return format;
}

}  // namespace

QtToneDevice::QtToneDevice() {
    idle_.setSingleShot(true);
    idle_.setInterval(IdleCloseMs);
    connect(&idle_, &QTimer::timeout, this, &QtToneDevice::closeStream);
}

QtToneDevice::~QtToneDevice() {
    closeStream();
}

QByteArray QtToneDevice::synthesise(int frequencyHz, int durationMs) {
    const qint64 frames = qint64(SampleRate) * durationMs / 1000;
    QByteArray bytes(frames * qint64(sizeof(float)), Qt::Uninitialized);
    auto* out = reinterpret_cast<float*>(bytes.data());
    // A tone above half the sample rate cannot be reproduced; it stays silent.
    const bool audible = frequencyHz < SampleRate / 2;
    const double step = 2 * std::numbers::pi * frequencyHz / SampleRate;
    const qint64 edge = std::min<qint64>(qint64(SampleRate) * EdgeMs / 1000, frames / 2);
    for (qint64 i = 0; i < frames; ++i) {
        const qint64 fromEdge = std::min(i, frames - 1 - i);
        const double envelope =
            fromEdge < edge ? 0.5 - 0.5 * std::cos(std::numbers::pi * fromEdge / edge) : 1.0;
        out[i] = audible ? float(Amplitude * envelope * std::sin(step * i)) : 0.0f;
    }
    return bytes;
}

void QtToneDevice::tone(int frequencyHz, int durationMs) {
    QElapsedTimer clock;
    clock.start();
    idle_.stop();
    const qint64 deadline = qint64(durationMs) * 1000000;
    QByteArray samples = synthesise(frequencyHz, durationMs);
    qint64 written = 0;
    const bool fresh = !stream_;
    if (openStream()) {
        if (fresh) samples.prepend(QByteArray(toneFormat().bytesForDuration(LeadMs * 1000), '\0'));
        // The server starts a stream only once a whole buffer is queued: a short tone gets
        // silence after it so that it sounds now rather than with the next one.
        const qint64 least = sink_->bufferSize();
        if (samples.size() < least) samples.append(QByteArray(least - samples.size(), '\0'));
    }
    for (;;) {
        if (stream_ && written < samples.size()) {
            const qint64 room = std::min<qint64>(sink_->bytesFree(), samples.size() - written);
            const qint64 chunk = room - room % qint64(sizeof(float));
            if (chunk > 0) {
                const qint64 n = stream_->write(samples.constData() + written, chunk);
                if (n > 0) written += n;
            }
        }
        const qint64 left = deadline - clock.nsecsElapsed();
        if (left <= 0) break;
        std::this_thread::sleep_for(
            std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(left), WritePause));
    }
    if (stream_) idle_.start();
}

bool QtToneDevice::openStream() {
    if (stream_) return true;
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    const QAudioFormat format = toneFormat();
    if (output.isNull() || !output.isFormatSupported(format)) return false;
    sink_ = new QAudioSink(output, format, this);
    sink_->setBufferSize(format.bytesForDuration(BufferMs * 1000));
    stream_ = sink_->start();
    if (!stream_) closeStream();
    return stream_ != nullptr;
}

void QtToneDevice::closeStream() {
    idle_.stop();
    if (!sink_) return;
    sink_->stop();
    // Deleting a sink runs pending events; let the event loop do it.
    sink_->deleteLater();
    sink_ = nullptr;
    stream_ = nullptr;
}

}  // namespace zorelik
