// SPDX-License-Identifier: GPL-3.0-or-later
// zorelik-wake TIME: wakes the computer from sleep at TIME (seconds since the epoch, UTC).
//
// The one part of Zorelik that may hold a privilege: the file capability cap_wake_alarm, which
// lets it arm a CLOCK_REALTIME_ALARM timer, one that the kernel keeps through a suspend and
// that resumes the machine when it expires. It reads nothing but its one argument (no
// environment, no files), keeps no capability but that one, and that only until the timer is
// armed. It then waits until the timer expires or its standard input closes (the program that
// started it holds the other end, so it never outlives that program), and exits.
//
// Exit status: 0 the time came or the program let go; 2 no valid time (not a number, in the
// past, more than a year ahead); 3 not allowed to arm a wake alarm (no cap_wake_alarm);
// 4 the kernel offers no wake alarm (no real-time clock able to wake the machine).
// Once armed it says "armed TIME" on standard output.

#include <errno.h>
#include <linux/capability.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#define MAX_AHEAD_SECONDS (366LL * 24 * 3600)

// Keeps the capability `keep` (a CAP_* number, or -1 for none) if the process has it, and
// drops every other one from its effective, permitted and inheritable sets.
static int keep_only(int keep) {
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
    if (syscall(SYS_capget, &header, data) != 0) return -1;
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) {
        uint32_t mask = (keep >= 0 && keep / 32 == i) ? (uint32_t)1 << (keep % 32) : 0;
        data[i].effective = data[i].permitted = data[i].permitted & mask;
        data[i].inheritable = 0;
    }
    return (int)syscall(SYS_capset, &header, data);
}

// The time: decimal digits only, at most 12 of them (the year 33658).
static int parse_time(const char* text, int64_t* out) {
    size_t n = strlen(text);
    if (n == 0 || n > 12) return -1;
    int64_t value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    *out = value;
    return 0;
}

static int refuse(int status, const char* why) {
    fprintf(stderr, "zorelik-wake: %s\n", why);
    return status;
}

int main(int argc, char** argv) {
    // Nothing it runs could gain a privilege, and no capability but the one it needs is held.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        keep_only(CAP_WAKE_ALARM) != 0)
        return refuse(3, "cannot drop its capabilities");

    int64_t at = 0;
    if (argc != 2 || parse_time(argv[1], &at) != 0)
        return refuse(2, "usage: zorelik-wake SECONDS-SINCE-THE-EPOCH");
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return refuse(2, "cannot read the clock");
    if (at <= (int64_t)now.tv_sec) return refuse(2, "the time has passed");
    if (at > (int64_t)now.tv_sec + MAX_AHEAD_SECONDS)
        return refuse(2, "the time is more than a year ahead");

    int timer = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
    if (timer < 0 && (errno == EPERM || errno == EACCES))
        return refuse(3, "not allowed to arm a wake alarm (it needs cap_wake_alarm+ep)");
    if (timer < 0) return refuse(4, "the kernel offers no wake alarm (no real-time clock alarm)");
    struct itimerspec when;
    memset(&when, 0, sizeof when);
    when.it_value.tv_sec = (time_t)at;
    if (timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, NULL) != 0)
        return refuse(4, "the kernel refused the wake alarm");
    // Armed: the timer keeps its power to wake; the process needs no capability any more.
    if (keep_only(-1) != 0) return refuse(3, "cannot drop its capabilities");

    printf("armed %lld\n", (long long)at);
    fflush(stdout);

    struct pollfd waits[2] = {{timer, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (waits[0].revents) return 0;  // the time has come
        if (waits[1].revents) {
            // Whatever the program writes is not read as anything; its end ends the wait.
            char discard[64];
            if (read(STDIN_FILENO, discard, sizeof discard) <= 0) return 0;
        }
    }
}
