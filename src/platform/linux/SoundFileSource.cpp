// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SoundFileSource.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>
#include <cstring>

namespace zorelik {

namespace {

// Turns a sound file into a pull stream of stereo float frames. openFile checks and opens the
// file, then hands the decoder and its descriptor to the object, which releases both in close().
// Reads pass through three states: decoded frames scaled by the gains, then zero frames until the
// tail is used up, then exhausted, when a read returns 0. The tail length has to be set before the
// file's end is reached, because with the default of 0 the read that finds the end also exhausts
// the source.
constexpr int OutChannels = 2;
constexpr qint64 OutFrameBytes = OutChannels * qint64(sizeof(float));

// Opens without blocking, so that a rule naming a FIFO or a device cannot hang the program,
// and accepts only regular files.
int openRegularFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    // Checks the opened descriptor, not the path, so the file tested is the very one that gets
    // decoded.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::unique_ptr<SoundFileSource> SoundFileSource::openFile(const QString& fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    if (path.isEmpty()) return nullptr;
    const int fd = openRegularFile(path);
    if (fd < 0) return nullptr;
    SF_INFO info{};
    // SF_FALSE leaves the descriptor with the caller: sf_close does not close it, so it is closed
    // separately here and in close().
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!file || info.channels <= 0 || info.samplerate <= 0) {
        if (file) sf_close(file);
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<SoundFileSource> source(
        new SoundFileSource(file, fd, info.channels, info.samplerate, qint64(info.frames)));
    // Unbuffered keeps QIODevice from reading ahead, so new gains take effect at the next read.
    source->QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return source;
}

SoundFileSource::SoundFileSource(SNDFILE* file, int fd, int channels, int rate, qint64 frames)
    : file_(file), fd_(fd), channels_(channels), framesTotal_(std::max<qint64>(frames, 0)) {
    format_.setSampleFormat(QAudioFormat::Float);
    format_.setChannelCount(OutChannels);
    format_.setSampleRate(rate);
}

SoundFileSource::~SoundFileSource() {
    close();
}

void SoundFileSource::close() {
    // The decoder goes first because it works on the descriptor. Both members are then reset, so
    // the destructor can call this again after an explicit close.
    if (file_) sf_close(file_);
    if (fd_ >= 0) ::close(fd_);
    file_ = nullptr;
    fd_ = -1;
    QIODevice::close();
}

void SoundFileSource::setGains(float left, float right) {
    gainLeft_ = left;
    gainRight_ = right;
}

void SoundFileSource::fillSilence(float* out, qint64 frames) {
    std::memset(out, 0, size_t(frames * OutFrameBytes));
}

qint64 SoundFileSource::readData(char* data, qint64 maxSize) {
    if (exhausted_ || !file_) return 0;
    const qint64 wanted = maxSize / OutFrameBytes;
    auto* out = reinterpret_cast<float*>(data);
    qint64 got = 0;
    if (!decoded_) {
        frames_.resize(size_t(wanted * channels_));
        got = sf_readf_float(file_, frames_.data(), wanted);
        // When the file's length is an exact multiple of the request, this shows only at the next
        // read, which gets 0 frames.
        if (got < wanted) decoded_ = true;  // the end, or a damaged rest that cannot be read
        for (qint64 i = 0; i < got; ++i) {
            const float* in = frames_.data() + i * channels_;
            // Mono goes to both sides; channels past the second are dropped.
            const float right = channels_ > 1 ? in[1] : in[0];
            out[2 * i] = std::clamp(in[0] * gainLeft_, -1.0f, 1.0f);
            out[2 * i + 1] = std::clamp(right * gainRight_, -1.0f, 1.0f);
        }
    }
    // The tail fills what decoding left free. With 1024 frames wanted, 1000 decoded and a tail of
    // 800 bytes (100 frames), 24 silent frames go out now and 76 are left for the next read.
    const qint64 silent = std::min(wanted - got, (tailBytes_ - tailDone_) / OutFrameBytes);
    if (decoded_ && silent > 0) {
        fillSilence(out + 2 * got, silent);
        tailDone_ += silent * OutFrameBytes;
        got += silent;
    }
    // A rest smaller than one frame counts as done: a tail of 20 bytes ends after two frames,
    // since 16 + 8 > 20.
    if (decoded_ && tailDone_ + OutFrameBytes > tailBytes_) {
        exhausted_ = true;
        if (onExhausted) onExhausted();
    }
    return got * OutFrameBytes;
}

}  // namespace zorelik
