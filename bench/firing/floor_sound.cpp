// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of "second -> first sound" on this machine: a bare program that does nothing but
// sound at whole seconds. Its stream is opened at the start and kept playing silence; it sleeps
// to the second with clock_nanosleep and writes the tone once, at the stream's read position,
// so that the server plays it at its next pass without waiting for anything queued.
//   floor_sound FIRST PERIOD COUNT [empty]
// sounds at the COUNT seconds FIRST, FIRST + PERIOD, ... (seconds since the epoch) a 0.3 s sine
// of 880 Hz at -3 dB (the firing benchmark's signal file), and prints "sound-write NS" (the
// wall-clock time of each write, in nanoseconds since the epoch) on stdout. With "empty" the
// stream is left empty between the sounds instead, as a stream readied ahead and started only
// by its first write: what that way of starting costs.
#include <pulse/pulseaudio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr double Pi = 3.14159265358979323846;

pa_threaded_mainloop* loop = nullptr;

void Signal(pa_context*, void*) {
    pa_threaded_mainloop_signal(loop, 0);
}

void StreamSignal(pa_stream*, void*) {
    pa_threaded_mainloop_signal(loop, 0);
}

// Keeps the stream playing: silence is queued behind whatever was written.
void Writable(pa_stream* s, size_t n, void*) {
    std::vector<float> zeros(n / sizeof(float));
    pa_stream_write(s, zeros.data(), zeros.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
}

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: floor_sound FIRST PERIOD COUNT [empty]\n");
        return 2;
    }
    const time_t first = std::atol(argv[1]);
    const long period = std::atol(argv[2]);
    const int count = std::atoi(argv[3]);
    const bool empty = argc > 4 && std::strcmp(argv[4], "empty") == 0;
    if (period <= 0 || count <= 0) return 2;

    std::vector<float> tone(Rate * 3 / 10);
    const float gain = std::pow(10.0f, -3.0f / 20.0f);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = gain * float(std::sin(2 * Pi * 880.0 * double(i) / Rate));

    loop = pa_threaded_mainloop_new();
    pa_context* c = pa_context_new(pa_threaded_mainloop_get_api(loop), "floor-sound");
    pa_context_set_state_callback(c, Signal, nullptr);
    pa_threaded_mainloop_lock(loop);
    if (pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop) < 0) {
        std::fprintf(stderr, "floor_sound: no sound server\n");
        return 1;
    }
    while (pa_context_get_state(c) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) {
            std::fprintf(stderr, "floor_sound: no sound server\n");
            return 1;
        }
        pa_threaded_mainloop_wait(loop);
    }
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, Rate, 1};
    pa_stream* s = pa_stream_new(c, "floor", &spec, nullptr);
    pa_stream_set_state_callback(s, StreamSignal, nullptr);
    if (!empty) pa_stream_set_write_callback(s, Writable, nullptr);
    // The same short buffer as the program's streams (40 ms).
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(40 * PA_USEC_PER_MSEC, &spec));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    pa_stream_connect_playback(s, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    while (pa_stream_get_state(s) != PA_STREAM_READY) {
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) {
            std::fprintf(stderr, "floor_sound: the server refused the stream\n");
            return 1;
        }
        pa_threaded_mainloop_wait(loop);
    }
    pa_threaded_mainloop_unlock(loop);

    for (int k = 0; k < count; ++k) {
        const time_t second = first + period * k;
        if (second <= time(nullptr)) continue;
        const timespec at{second, 0};
        while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) != 0) {
        }
        pa_threaded_mainloop_lock(loop);
        pa_stream_write(s, tone.data(), tone.size() * sizeof(float), nullptr, 0,
                        empty ? PA_SEEK_RELATIVE : PA_SEEK_RELATIVE_ON_READ);
        pa_threaded_mainloop_unlock(loop);
        const long long wrote = NowNs();
        std::printf("sound-write %lld\n", wrote);
        std::fflush(stdout);
    }
    // The last tone is played out before the stream goes (its samples would go with it).
    const timespec out{1, 0};
    nanosleep(&out, nullptr);
    pa_threaded_mainloop_lock(loop);
    pa_stream_disconnect(s);
    pa_threaded_mainloop_unlock(loop);
    return 0;
}
