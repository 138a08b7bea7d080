// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/TerminationSignals.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace zorelik {

namespace {
// A signal handler can reach nothing but a global; it only writes one byte.
volatile sig_atomic_t WakeFd = -1;

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (WakeFd >= 0 && write(WakeFd, &byte, 1) < 0) {
        // Nothing to do: a full pipe already holds a wake-up.
    }
    errno = saved;
}

constexpr int Signals[] = {SIGTERM, SIGHUP, SIGINT};
}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) return;
    WakeFd = fds_[0];
    notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (read(fds_[1], buffer, sizeof buffer) > 0) {
        }
        emit requested();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : Signals) sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : Signals) sigaction(s, &action, nullptr);
    WakeFd = -1;
    for (int fd : fds_)
        if (fd >= 0) close(fd);
}

}  // namespace zorelik
