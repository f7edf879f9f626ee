#include "display/decoders/contained_call.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel {

namespace {

// The process's mapped address space in bytes, 0 when unknown; read with plain system calls.
rlim_t MappedBytes() {
    const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    char text[64] = {};
    const ssize_t n = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (n <= 0) return 0;
    const unsigned long long pages = std::strtoull(text, nullptr, 10);
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// The child's side: no Qt, no stdio, no exit handlers of the program.
[[noreturn]] void RunChild(int out, const std::function<QByteArray()>& work, const ContainmentLimits& limits) {
    // A crash or a signal ends the child quietly instead of running the program's handlers (one of
    // them would tell the program itself to end). Signals stay blocked until this is done.
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE})
        std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Address space: what the process has mapped now (the sanitizers reserve a lot) plus the allowance.
    const rlim_t mapped = MappedBytes();
    if (mapped > 0) {
        const rlim_t cap = mapped + static_cast<rlim_t>(limits.extraMemoryBytes);
        const rlimit memory{cap, cap};
        setrlimit(RLIMIT_AS, &memory);
    }
    int status = 1;
    try {
        const QByteArray result = work();
        const std::uint64_t size = static_cast<std::uint64_t>(result.size());
        bool written = true;
        const auto send = [&](const char* data, std::size_t length) {
            while (written && length > 0) {
                const ssize_t n = ::write(out, data, length);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0)
                    written = false;
                else {
                    data += n;
                    length -= static_cast<std::size_t>(n);
                }
            }
        };
        send(reinterpret_cast<const char*>(&size), sizeof size);
        send(result.constData(), static_cast<std::size_t>(result.size()));
        if (written) status = 0;
    } catch (...) {
    }
    _exit(status);
}

// Reads the child's answer (length, then bytes) until it closes the pipe, the deadline passes or
// the answer grows past the limit.
std::optional<QByteArray> ReadAnswer(int in, const QDeadlineTimer& deadline, qint64 maxBytes) {
    QByteArray answer;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0) return std::nullopt;
        pollfd fd{in, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        answer.append(chunk, static_cast<qsizetype>(n));
        if (answer.size() > maxBytes + qsizetype(sizeof(std::uint64_t))) return std::nullopt;
    }
    std::uint64_t size = 0;
    if (answer.size() < qsizetype(sizeof size)) return std::nullopt;
    std::memcpy(&size, answer.constData(), sizeof size);
    if (size != static_cast<std::uint64_t>(answer.size()) - sizeof size) return std::nullopt;
    return answer.sliced(qsizetype(sizeof size));
}

}  // namespace

std::optional<QByteArray> CallContained(const std::function<QByteArray()>& work, const ContainmentLimits& limits) {
    const QDeadlineTimer deadline(limits.timeoutMs);
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    const pid_t child = ::fork();
    if (child != 0) pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        RunChild(pipeEnds[1], work, limits);
    }
    ::close(pipeEnds[1]);
    std::optional<QByteArray> answer = ReadAnswer(pipeEnds[0], deadline, limits.maxResultBytes);
    ::close(pipeEnds[0]);
    // A child that is late, or that closed its end without finishing, is ended now.
    int status = 0;
    pid_t reaped = ::waitpid(child, &status, WNOHANG);
    if (reaped == 0) {
        if (answer) {
            // It answered in full and is on its way out: give it the rest of the time.
            while (reaped == 0 && deadline.remainingTime() != 0) {
                ::usleep(1000);
                reaped = ::waitpid(child, &status, WNOHANG);
            }
        }
        if (reaped == 0) {
            ::kill(child, SIGKILL);
            answer.reset();
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return std::nullopt;
        }
    }
    // Reaped by someone else (children ignored): the complete answer is all there is to go by.
    if (reaped < 0) return errno == ECHILD ? answer : std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

}  // namespace vantrel
