// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/QtToneDevice.h"

#include "platform/linux/PulseStream.h"

#include <QAudioFormat>
#include <QElapsedTimer>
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

void QtToneDevice::prepare(const std::vector<Tone>& tones) {
    release();
    idle_.stop();
    const bool fresh = !out_ || out_->failed();
    if (!openStream()) return;
    // Started and left empty: the server plays nothing until the first write, which then
    // sounds at once (letting a paused stream go costs two round trips to the server).
    if (fresh) waiting_ = true;
    readied_ = tones;
    for (const Tone& t : tones) {
        readiedSamples_ += synthesise(t.frequencyHz, t.durationMs);
        readiedEnds_.push_back(readiedSamples_.size());
    }
    const qint64 least = out_->bufferSize();
    if (readiedSamples_.size() < least)
        readiedSamples_.append(QByteArray(least - readiedSamples_.size(), '\0'));
}

void QtToneDevice::release() {
    readied_.clear();
    readiedEnds_.clear();
    readiedSamples_.clear();
    nextReadied_ = 0;
    readiedWritten_ = 0;
    if (waiting_)
        closeStream();  // readied and never written
    else if (out_)
        idle_.start();
}

void QtToneDevice::tone(int frequencyHz, int durationMs) {
    QElapsedTimer clock;
    clock.start();
    idle_.stop();
    const qint64 deadline = qint64(durationMs) * 1000000;
    // The tones readied, unless their server has gone since: then they sound afresh, on the
    // server that is there now.
    if (nextReadied_ < readied_.size() && readied_[nextReadied_] == Tone{frequencyHz, durationMs} &&
        out_ && !out_->failed()) {
        playReadied(clock, deadline);
        return;
    }
    // Not the tone readied next: what is readied is not to be used.
    const bool wasWaiting = waiting_;
    readied_.clear();
    readiedEnds_.clear();
    readiedSamples_.clear();
    nextReadied_ = 0;
    readiedWritten_ = 0;
    waiting_ = false;
    QByteArray samples = synthesise(frequencyHz, durationMs);
    qint64 written = 0;
    const bool fresh = !out_ || out_->failed() || wasWaiting;
    if (openStream()) {
        if (fresh) samples.prepend(QByteArray(toneFormat().bytesForDuration(LeadMs * 1000), '\0'));
        // The server starts a stream only once a whole buffer is queued: a short tone gets
        // silence after it so that it sounds now rather than with the next one.
        const qint64 least = out_->bufferSize();
        if (samples.size() < least) samples.append(QByteArray(least - samples.size(), '\0'));
    } else {
        PulseStream::tellSilent(QStringLiteral("the melody"));
    }
    writeFor(clock, deadline, samples, written, samples.size());
    if (out_) idle_.start();
}

void QtToneDevice::playReadied(const QElapsedTimer& clock, qint64 deadline) {
    waiting_ = false;
    // The writer keeps LeadMs of the next readied tone queued beyond this one, so the events
    // handled between two calls cannot leave a gap; the last tone takes the rest with it.
    const std::size_t k = nextReadied_++;
    const qint64 lead = toneFormat().bytesForDuration(LeadMs * 1000);
    const qint64 until = k + 1 < readied_.size()
                             ? std::min<qint64>(readiedEnds_[k] + lead, readiedSamples_.size())
                             : readiedSamples_.size();
    writeFor(clock, deadline, readiedSamples_, readiedWritten_, until);
    if (nextReadied_ >= readied_.size()) {
        readied_.clear();
        readiedEnds_.clear();
        readiedSamples_.clear();
        nextReadied_ = 0;
        readiedWritten_ = 0;
    }
    if (out_) idle_.start();
}

void QtToneDevice::writeFor(const QElapsedTimer& clock, qint64 deadline, const QByteArray& samples,
                            qint64& written, qint64 until) {
    for (;;) {
        if (out_ && written < until) {
            const qint64 room = std::min<qint64>(out_->bytesFree(), until - written);
            const qint64 chunk = room - room % qint64(sizeof(float));
            if (chunk > 0) {
                const qint64 n = out_->write(samples.constData() + written, chunk);
                if (n > 0) written += n;
            }
        }
        const qint64 left = deadline - clock.nsecsElapsed();
        if (left <= 0) break;
        std::this_thread::sleep_for(
            std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(left), WritePause));
    }
}

bool QtToneDevice::openStream() {
    // A stream whose server went away is made again: the server may be back by now.
    if (out_ && out_->failed()) out_.reset();
    if (out_) return true;
    const QAudioFormat format = toneFormat();
    out_ = PulseStream::open(format, format.bytesForDuration(BufferMs * 1000), false);
    return out_ != nullptr;
}

void QtToneDevice::closeStream() {
    idle_.stop();
    waiting_ = false;
    out_.reset();
}

}  // namespace zorelik
