/*
 * Routes SIGTERM, SIGINT and SIGHUP through a non-blocking socket pair. The handler writes the
 * signal number as one byte into one end, a QSocketNotifier on the other end wakes the event loop,
 * and readSignal turns each byte into closeRequested. The pair lives in a file-level array because
 * a signal handler cannot reach an object.
 */
#include "SignalCloser.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_fds[2] = {-1, -1};

extern "C" void onSignal(int signalNumber) {
    // Saved and restored so that the write cannot change errno under the code the signal
    // interrupted.
    const int saved = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

} // namespace

SignalCloser::SignalCloser(QObject* parent) : QObject(parent) {
    std::signal(SIGXFSZ, SIG_IGN);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        return; // the signals keep their default: the program still ends
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalCloser::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
}

SignalCloser::~SignalCloser() {
    // Defaults go back before the descriptors close, so a late signal does not reach onSignal
    // after its descriptor is gone.
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        std::signal(s, SIG_DFL);
    delete m_notifier;
    for (int& fd : g_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SignalCloser::readSignal() {
    char byte = 0;
    // Reads until the non-blocking socket is empty, so several signals caught before one wake-up
    // each give their own emission.
    while (::read(g_fds[1], &byte, 1) == 1)
        Q_EMIT closeRequested(int(static_cast<unsigned char>(byte)));
}
