/*
 * Carries SIGTERM and SIGINT out of the signal handler as one byte each through a pipe, whose read
 * end a notifier watches in the event loop to run the callback there.
 */
#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel {

namespace {

// A signal handler can only write to a file descriptor; the notifier reads it on the UI thread.
volatile sig_atomic_t writeEnd = -1;

void OnSignal(int signal) {
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (writeEnd >= 0) {
        const ssize_t written = ::write(writeEnd, &byte, 1);
        static_cast<void>(written);
    }
    errno = saved;
}

void Install(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> handler) : onSignal(std::move(handler)) {
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writeEnd = pipe[1];
    notifier = std::make_unique<QSocketNotifier>(pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] {
        unsigned char byte = 0;
        // Reads until the pipe is empty, which relies on its non-blocking end.
        while (::read(pipe[0], &byte, 1) == 1) {
            if (onSignal) onSignal(byte);
        }
    });
    Install(OnSignal);
}

TerminationSignals::~TerminationSignals() {
    // The handler goes first, then the notifier, and only then are the descriptors that both use
    // closed.
    Install(SIG_DFL);
    writeEnd = -1;
    notifier.reset();
    for (int& fd : pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace vantrel
