// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAudioFormat>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

struct pa_stream;
struct pa_operation;

namespace zorelik {

// One playback stream on the desktop's sound server. The streams share one connection, which
// is made again at the next stream after the server has gone (killed, restarted, the session's
// server replaced): a sound server that comes back on the same socket is heard again at once.
// Qt Multimedia's own connection tries only once, three seconds after a failure, and stays
// silent for good when the server is not back by then.
class PulseStream : public QObject {
  public:
    // A stream for samples of this format with about bufferBytes queued at the server; corked,
    // it plays nothing until uncorked. Nothing when there is no server (tried for at most a
    // short time) or it refuses the stream.
    static std::unique_ptr<PulseStream> open(const QAudioFormat& format, qint64 bufferBytes,
                                             bool corked);
    ~PulseStream() override;

    // The server went away or dropped the stream: nothing written from now on is heard.
    bool failed() const { return failed_.load(); }
    // The server's buffer for this stream, in bytes.
    qint64 bufferSize() const { return bufferBytes_; }
    qint64 bytesFree() const;
    // Writes what fits now; returns how many bytes were taken.
    qint64 write(const char* data, qint64 size);
    void setCorked(bool corked);
    // Asks the server to play out everything written; done runs in the thread that made the
    // stream once it has, or at once when the stream can no longer play. Not before a
    // disconnect of the stream, which drops what it still holds.
    void drain(std::function<void()> done);

    // Says once on stderr that a sound could not be played for want of a server; said again
    // only after a stream has been opened since.
    static void tellSilent(const QString& what);

    // Called in the thread that made the stream, once, after the stream failed.
    std::function<void()> onFailed;
    // Called in that thread when the stream ran out of samples while playing.
    std::function<void()> onUnderflow;

  private:
    PulseStream() = default;
    static void stateChanged(pa_stream* stream, void* self);
    static void underflowed(pa_stream* stream, void* self);
    static void drained(pa_stream* stream, int success, void* self);
    void tellDrained();

    pa_stream* stream_ = nullptr;
    qint64 bufferBytes_ = 0;
    pa_operation* drain_ = nullptr;
    std::function<void()> onDrained_;
    std::atomic<bool> failed_{false};
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace zorelik
