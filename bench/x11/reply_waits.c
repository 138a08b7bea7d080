// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the program (LD_PRELOAD): each time its main thread waits for an X server's
// reply, one line in $REPLY_WAITS_LOG: the wall-clock time in nanoseconds since the epoch and
// the callers that asked (their symbols, where the dynamic linker knows them). Requests sent
// together before their first reply is waited for are one round trip, however many waits.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef struct xcb_connection_t xcb_connection_t;
typedef struct xcb_generic_error_t xcb_generic_error_t;
typedef struct {
    unsigned int sequence;
} xcb_void_cookie_t;

static FILE* out;

static void Note(const char* what) {
    if (syscall(SYS_gettid) != getpid()) return;  // Qt's event reader and the sound's threads
    if (!out) {
        const char* path = getenv("REPLY_WAITS_LOG");
        out = fopen(path ? path : "/dev/stderr", "a");
        if (!out) return;
    }
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    void* frames[40];
    const int n = backtrace(frames, 40);
    fprintf(out, "%lld %s", (long long)t.tv_sec * 1000000000LL + t.tv_nsec, what);
    for (int k = 2; k < n; ++k) {
        // The program's own functions are not exported: file and offset, for addr2line.
        Dl_info info;
        if (!dladdr(frames[k], &info))
            fprintf(out, " ?");
        else if (info.dli_sname)
            fprintf(out, " %s", info.dli_sname);
        else
            fprintf(out, " %s+%#lx", info.dli_fname,
                    (unsigned long)((char*)frames[k] - (char*)info.dli_fbase));
    }
    fputc('\n', out);
    fflush(out);
}

typedef void* WaitFn(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
typedef void* Wait64Fn(xcb_connection_t*, uint64_t, xcb_generic_error_t**);
typedef xcb_generic_error_t* CheckFn(xcb_connection_t*, xcb_void_cookie_t);

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
    static WaitFn* real;
    if (!real) real = (WaitFn*)dlsym(RTLD_NEXT, "xcb_wait_for_reply");
    Note("reply");
    return real(c, request, e);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e) {
    static Wait64Fn* real;
    if (!real) real = (Wait64Fn*)dlsym(RTLD_NEXT, "xcb_wait_for_reply64");
    Note("reply");
    return real(c, request, e);
}

xcb_generic_error_t* xcb_request_check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    static CheckFn* real;
    if (!real) real = (CheckFn*)dlsym(RTLD_NEXT, "xcb_request_check");
    Note("check");
    return real(c, cookie);
}
