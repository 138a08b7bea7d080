// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SinkRecording.h"

#include <signal.h>
#include <sndfile.h>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zorelik::test {

namespace {

// Records what a sink plays, writes sine test files and turns a recorded file back into steady
// tones. SinkRecorder runs parecord as a child process, and its file is complete only once stop
// has ended that process, so stopping comes before analysis. toneRuns loads the file through
// readMono, reduces it to 5 ms frames of crossings, peak and loud edges, then joins neighbouring
// frames of like frequency into runs. describe puts those runs into one line of text.
constexpr double LoudLevel = 0.02;   // above the noise of a null sink, well below our tones
constexpr double Hysteresis = 0.01;  // a zero crossing counts only through ±this
constexpr int FrameMs = 5;
constexpr double MinRunMs = 20;

// Averages the channels of each frame, so a stereo pair of 0.4 and 0.2 becomes 0.3. A file that
// cannot be opened gives an empty vector and leaves rate as the caller set it.
std::vector<float> readMono(const QString& path, int& rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!file) return {};
    std::vector<float> all(size_t(info.frames * info.channels));
    sf_readf_float(file, all.data(), info.frames);
    sf_close(file);
    rate = info.samplerate;
    std::vector<float> mono(size_t(info.frames));
    for (sf_count_t i = 0; i < info.frames; ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) sum += all[size_t(i * info.channels + c)];
        mono[size_t(i)] = sum / float(info.channels);
    }
    return mono;
}

// Both loud offsets stay -1 while no sample of the frame exceeds LoudLevel, so they mean something
// only in a loud frame.
struct Frame {
    int crossings = 0;
    float peak = 0;
    int firstLoud = -1;  // sample offsets within the frame
    int lastLoud = -1;
};

}  // namespace

// Blocks for at least 600 ms, so a sound played after construction is not lost at its start. A
// failed start shows only through started().
SinkRecorder::SinkRecorder(QString wavPath) : path_(std::move(wavPath)), process_(new QProcess) {
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->start("parecord", {"-d", "testsink.monitor", "--file-format=wav", "--format=s16le",
                                 "--rate=44100", "--channels=1", "--latency-msec=10", path_});
    process_->waitForStarted();
    // The stream needs a moment before the monitor delivers what the sink plays.
    QThread::msleep(600);
}

SinkRecorder::~SinkRecorder() {
    stop();
}

bool SinkRecorder::started() const {
    return process_->state() == QProcess::Running;
}

// May be called more than once: the destructor calls it again after an explicit stop and then
// returns at once, because the process is no longer running.
void SinkRecorder::stop() {
    if (process_->state() == QProcess::NotRunning) return;
    QThread::msleep(400);
    ::kill(pid_t(process_->processId()), SIGINT);
    // SIGINT lets parecord end in its own way and finish the WAV file; the hard kill is only for a
    // process still running after five seconds.
    if (!process_->waitForFinished(5000)) process_->kill();
    process_->waitForFinished(1000);
}

bool writeSound(const QString& path, int sfFormat, int rate, int channels,
                const QVector<ToneSegment>& segments) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = sfFormat;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> samples;
    // The phase runs on from segment to segment, so two adjoining tones meet without a jump. In
    // silence the step is 0 and the phase stands still.
    double phase = 0;
    for (const ToneSegment& s : segments) {
        const qint64 frames = qint64(rate) * s.lengthMs / 1000;
        const double step = 2 * std::numbers::pi * s.frequencyHz / rate;
        for (qint64 i = 0; i < frames; ++i) {
            const float v = s.frequencyHz ? float(s.amplitude * std::sin(phase)) : 0.0f;
            phase += step;
            for (int c = 0; c < channels; ++c) samples.push_back(v);
        }
    }
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    // sf_close stands first so that the file is closed even after a short write; either failure
    // makes the result false.
    return sf_close(file) == 0 && ok;
}

QVector<ToneRun> toneRuns(const QString& wavPath) {
    int rate = 0;
    const std::vector<float> x = readMono(wavPath, rate);
    // This also covers an unreadable file, where rate is still 0 and the frame length below would
    // become a zero divisor.
    if (x.empty()) return {};
    const int frameLen = rate * FrameMs / 1000;
    // At 44100 Hz a frame is 220 samples, 220.5 cut down. Samples after the last whole frame are
    // not looked at.
    std::vector<Frame> frames(x.size() / size_t(frameLen));
    int state = 0;  // the side of zero the signal was last seen on, through the hysteresis
    for (size_t f = 0; f < frames.size(); ++f) {
        for (int k = 0; k < frameLen; ++k) {
            const float v = x[f * size_t(frameLen) + size_t(k)];
            Frame& fr = frames[f];
            fr.peak = std::max(fr.peak, std::fabs(v));
            if (std::fabs(v) > LoudLevel) {
                if (fr.firstLoud < 0) fr.firstLoud = k;
                fr.lastLoud = k;
            }
            // Between the two thresholds the previous side is kept, so small noise around zero
            // adds no crossings. The side carries over from frame to frame, and the first side
            // ever seen is not a crossing.
            const int side = v > Hysteresis ? 1 : v < -Hysteresis ? -1 : state;
            if (state != 0 && side != state) ++fr.crossings;
            state = side;
        }
    }
    const auto loud = [&](size_t f) { return f < frames.size() && frames[f].peak > LoudLevel; };
    const auto span = [&](size_t f) {  // the loud part of a frame, in samples
        return loud(f) ? frames[f].lastLoud - frames[f].firstLoud + 1 : 0;
    };
    const auto frequencyAt = [&](size_t f) {  // over 10 ms for a steadier estimate
        const int c = frames[f].crossings + (loud(f + 1) ? frames[f + 1].crossings : 0);
        // A cycle has two crossings. For 1000 Hz, two full frames hold about 20 crossings in 440
        // samples: 10 cycles in 9.98 ms, about 1002 Hz.
        return c / 2.0 / (double(span(f) + span(f + 1)) / rate);
    };

    QVector<ToneRun> runs;
    size_t f = 0;
    while (f < frames.size()) {
        if (!loud(f)) {
            ++f;
            continue;
        }
        const size_t first = f;
        const double base = frequencyAt(f);
        int crossings = 0;
        double loudSamples = 0;
        float peak = 0;
        const auto fits = [&](size_t g) {
            if (!loud(g)) return false;
            // With a base of 1000 Hz, estimates from 750 to 1250 Hz stay in the run.
            if (std::fabs(frequencyAt(g) - base) <= 0.25 * base) return true;
            // The last frame before another tone: its 10 ms estimate mixes in the next tone,
            // but by itself it still belongs here.
            const double own = frames[g].crossings / 2.0 / (double(span(g)) / rate);
            return g > first && loud(g + 1) && std::fabs(own - base) <= 0.25 * base;
        };
        while (fits(f)) {
            crossings += frames[f].crossings;
            loudSamples += span(f);
            peak = std::max(peak, frames[f].peak);
            ++f;
        }
        if (f == first) {  // a frame that fits no tone, between two
            ++f;
            continue;
        }
        // Edges next to silence are found to the sample; edges between two tones to a frame.
        double start = double(first * size_t(frameLen));
        // With 220-sample frames, a run beginning in frame 2 after silence, first loud at offset
        // 10, starts at sample 450; directly after another tone it starts at 440.
        if (first == 0 || !loud(first - 1)) start += frames[first].firstLoud;
        double end = double(f * size_t(frameLen));
        if (!loud(f)) end = double((f - 1) * size_t(frameLen) + size_t(frames[f - 1].lastLoud) + 1);
        const double lengthMs = (end - start) * 1000.0 / rate;
        if (lengthMs < MinRunMs) continue;
        // The frequency comes from the whole run's crossings and loud samples, which is finer than
        // any single frame's estimate.
        runs.push_back(
            {crossings / 2.0 / (loudSamples / rate), start * 1000.0 / rate, lengthMs, peak});
    }
    return runs;
}

QString describe(const QVector<ToneRun>& runs) {
    QStringList parts;
    for (const ToneRun& r : runs)
        parts << QStringLiteral("%1 Hz for %2 ms at %3 ms (peak %4)")
                     .arg(r.frequencyHz, 0, 'f', 0)
                     .arg(r.lengthMs, 0, 'f', 1)
                     .arg(r.startMs, 0, 'f', 0)
                     .arg(r.peak, 0, 'f', 3);
    return parts.join("; ");
}

}  // namespace zorelik::test
