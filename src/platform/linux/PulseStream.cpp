// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PulseStream.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <QMetaObject>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace zorelik {

namespace {

// A local server answers within milliseconds; one that hangs (stopped, overloaded) must not
// hold the signal up for longer than this at a time.
constexpr pa_usec_t AnswerUsec = 300 * PA_USEC_PER_MSEC;

// Shared by all the streams. It goes back to false only when open has a ready stream, so
// tellSilent can speak again then.
std::atomic<bool> SilenceTold{false};

// The connection all streams share, with the thread that runs it.
struct Server {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;

    // The thread is stopped first, so no callback can run while the context is dropped, and
    // dropContext needs no lock here. The loop is freed last, because the context uses its API.
    ~Server() {
        if (!loop) return;
        pa_threaded_mainloop_stop(loop);
        dropContext();
        pa_threaded_mainloop_free(loop);
    }
    void dropContext() {
        if (!context) return;
        // The callback comes off before the disconnect, which changes the state and would
        // otherwise call WakeWaiter.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
};

Server& TheServer() {
    static Server server;
    return server;
}

// Held around calls on the context and the streams from outside the loop's thread. PulseAudio's
// callbacks run in that thread with the lock already held and must not take it.
class Lock {
  public:
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

// Judges nothing itself: it wakes WaitFor, whose done() reads the new state.
void WakeWaiter(pa_context*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

struct Deadline {
    bool passed = false;
    pa_threaded_mainloop* loop = nullptr;
};

// Runs in the loop's thread under its lock, so a plain bool is enough for passed.
void DeadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* d) {
    auto* deadline = static_cast<Deadline*>(d);
    deadline->passed = true;
    pa_threaded_mainloop_signal(deadline->loop, 0);
}

// With the loop locked: waits until done() or the server has not answered in time.
template <class Done>
bool WaitFor(Server& s, Done done) {
    Deadline deadline{false, s.loop};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(s.loop);
    pa_time_event* timer =
        pa_context_rttime_new(s.context, pa_rtclock_now() + AnswerUsec, DeadlinePassed, &deadline);
    bool ok = false;
    for (;;) {
        // Asked before the deadline is looked at: a state already reached needs no wait, and an
        // answer that comes together with the timeout still counts.
        if (const std::optional<bool> result = done()) {
            ok = *result;
            break;
        }
        if (deadline.passed) break;
        // The wait gives up the lock while it sleeps, which lets the loop's thread work. All waits
        // share one signal, so waking proves nothing and the conditions are checked again.
        pa_threaded_mainloop_wait(s.loop);
    }
    // The timer points at deadline on this stack, so it must be gone before the return.
    if (timer) api->time_free(timer);
    return ok;
}

// With the loop locked: a ready connection, made afresh when the last one has failed.
bool Connected(Server& s) {
    if (s.context && pa_context_get_state(s.context) == PA_CONTEXT_READY) return true;
    s.dropContext();
    s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "zorelik");
    if (!s.context) return false;
    pa_context_set_state_callback(s.context, WakeWaiter, s.loop);
    // With NOAUTOSPAWN the library does not start a server of its own when none is running.
    if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        s.dropContext();
        return false;
    }
    // True ends the wait with a ready connection and false with a failed one; nullopt means it is
    // still being made.
    const bool ready = WaitFor(s, [&]() -> std::optional<bool> {
        const pa_context_state_t state = pa_context_get_state(s.context);
        if (state == PA_CONTEXT_READY) return true;
        if (!PA_CONTEXT_IS_GOOD(state)) return false;
        return std::nullopt;
    });
    if (!ready) s.dropContext();
    return ready;
}

// out is written only when the result is true. The NE formats have the machine's own byte order,
// as Qt's samples do.
bool SampleFormatOf(const QAudioFormat& format, pa_sample_format_t& out) {
    switch (format.sampleFormat()) {
        case QAudioFormat::UInt8:
            out = PA_SAMPLE_U8;
            return true;
        case QAudioFormat::Int16:
            out = PA_SAMPLE_S16NE;
            return true;
        case QAudioFormat::Int32:
            out = PA_SAMPLE_S32NE;
            return true;
        case QAudioFormat::Float:
            out = PA_SAMPLE_FLOAT32NE;
            return true;
        default:
            return false;
    }
}

}  // namespace

std::unique_ptr<PulseStream> PulseStream::open(const QAudioFormat& format, qint64 bufferBytes,
                                               bool corked) {
    pa_sample_spec spec{};
    if (!SampleFormatOf(format, spec.format) || format.sampleRate() <= 0 ||
        format.channelCount() <= 0)
        return nullptr;
    spec.rate = uint32_t(format.sampleRate());
    spec.channels = uint8_t(std::min(format.channelCount(), int(PA_CHANNELS_MAX)));
    if (!pa_sample_spec_valid(&spec)) return nullptr;

    Server& s = TheServer();
    // The loop is made at the first open and kept for later ones. One that cannot start is freed
    // and set back to null, so the next open tries again.
    if (!s.loop) {
        s.loop = pa_threaded_mainloop_new();
        if (!s.loop) return nullptr;
        if (pa_threaded_mainloop_start(s.loop) < 0) {
            pa_threaded_mainloop_free(s.loop);
            s.loop = nullptr;
            return nullptr;
        }
    }
    Lock lock(s.loop);
    if (!Connected(s)) return nullptr;
    // Declared after lock, so on an early return the stream is destroyed while the lock is still
    // held. Its destructor locks again, which works because this lock is recursive.
    std::unique_ptr<PulseStream> self(new PulseStream);
    self->stream_ = pa_stream_new(s.context, "Зорелик", &spec, nullptr);
    if (!self->stream_) return nullptr;
    pa_stream_set_state_callback(self->stream_, &PulseStream::stateChanged, self.get());
    pa_stream_set_underflow_callback(self->stream_, &PulseStream::underflowed, self.get());
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    // The clamp to 1..1073741824 keeps the cast from wrapping and from giving uint32_t(-1), which
    // in these fields leaves the choice to the server.
    attr.tlength = uint32_t(std::clamp<qint64>(bufferBytes, 1, 1 << 30));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY |
                                         (corked ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS));
    if (pa_stream_connect_playback(self->stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
        return nullptr;  // the destructor gives the stream back
    // stateChanged signals the loop at each change of state, and that wakes this wait.
    const bool ready = WaitFor(s, [&]() -> std::optional<bool> {
        const pa_stream_state_t state = pa_stream_get_state(self->stream_);
        if (state == PA_STREAM_READY) return true;
        if (!PA_STREAM_IS_GOOD(state)) return false;
        return std::nullopt;
    });
    if (!ready) return nullptr;
    const pa_buffer_attr* got = pa_stream_get_buffer_attr(self->stream_);
    // The server may grant another length than was asked for; the granted one is kept.
    self->bufferBytes_ = got ? qint64(got->tlength) : bufferBytes;
    SilenceTold = false;
    return self;
}

void PulseStream::tellSilent(const QString& what) {
    if (SilenceTold.exchange(true)) return;
    std::fprintf(stderr, "zorelik: no sound server: %s could not be played\n", qPrintable(what));
}

PulseStream::~PulseStream() {
    // Notices already queued hold their own reference to this flag; they find it false and do not
    // touch the stream's members.
    alive_->store(false);
    if (!stream_) return;
    Server& s = TheServer();
    Lock lock(s.loop);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    if (drain_) {
        pa_operation_cancel(drain_);  // its callback is not called after this
        pa_operation_unref(drain_);
    }
    // A stream that was never connected, or has failed, has nothing to disconnect and is only
    // unreferenced.
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
}

// In the server's thread, with the loop locked.
void PulseStream::stateChanged(pa_stream* stream, void* p) {
    auto* self = static_cast<PulseStream*>(p);
    pa_threaded_mainloop_signal(TheServer().loop, 0);
    // The exchange lets only the first bad state through, so onFailed is queued once.
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) || self->failed_.exchange(true)) return;
    QMetaObject::invokeMethod(
        self,
        [self, alive = self->alive_] {
            if (alive->load() && self->onFailed) self->onFailed();
        },
        Qt::QueuedConnection);
}

void PulseStream::underflowed(pa_stream*, void* p) {
    auto* self = static_cast<PulseStream*>(p);
    QMetaObject::invokeMethod(
        self,
        [self, alive = self->alive_] {
            if (alive->load() && self->onUnderflow) self->onUnderflow();
        },
        Qt::QueuedConnection);
}

qint64 PulseStream::bytesFree() const {
    if (failed()) return 0;
    Lock lock(TheServer().loop);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return 0;
    const size_t n = pa_stream_writable_size(stream_);
    // size_t(-1) is the library's error value. Zero therefore stands for a full buffer as well as
    // for a stream that cannot take samples; failed() tells of a lost one.
    return n == size_t(-1) ? 0 : qint64(n);
}

qint64 PulseStream::write(const char* data, qint64 size) {
    if (failed() || size <= 0) return 0;
    Lock lock(TheServer().loop);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return 0;
    const size_t room = pa_stream_writable_size(stream_);
    if (room == size_t(-1) || room == 0) return 0;
    // With room for 1500 bytes and a size of 4000, 1500 are written and returned, and the caller
    // keeps the other 2500.
    const size_t n = std::min(room, size_t(size));
    // Without a free callback the library copies the data, so the caller may reuse its buffer at
    // once.
    if (pa_stream_write(stream_, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return 0;
    return qint64(n);
}

void PulseStream::drain(std::function<void()> done) {
    onDrained_ = std::move(done);
    if (!failed() && !drain_) {
        Lock lock(TheServer().loop);
        if (pa_stream_get_state(stream_) == PA_STREAM_READY)
            drain_ = pa_stream_drain(stream_, &PulseStream::drained, this);
    }
    // drain_ is still null when the stream has failed, is not ready or refused the request. done
    // is then queued from here, so it never runs inside drain itself.
    if (!drain_) tellDrained();
}

// In the server's thread, with the loop locked.
void PulseStream::drained(pa_stream*, int, void* p) {
    // The success flag is not looked at: a drain that failed also leads to done.
    static_cast<PulseStream*>(p)->tellDrained();
}

void PulseStream::tellDrained() {
    QMetaObject::invokeMethod(
        this,
        [this, alive = alive_] {
            // onDrained_ is emptied before the call, so a second notice finds nothing to run, and
            // done may itself set a new one.
            if (alive->load() && onDrained_) std::exchange(onDrained_, nullptr)();
        },
        Qt::QueuedConnection);
}

void PulseStream::setCorked(bool corked) {
    if (failed()) return;
    Lock lock(TheServer().loop);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    // Does not wait for the server's answer. The unref gives up only our reference; the request
    // still goes through.
    if (pa_operation* op = pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(op);
}

}  // namespace zorelik
