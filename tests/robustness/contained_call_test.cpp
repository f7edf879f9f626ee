// The child process that metafile readers run in: whatever the work does, the program gets bytes
// or nothing, and goes on.
#include "display/decoders/contained_call.h"
#include "platform/termination_signals.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace vantrel {
namespace {

TEST(ContainedCall, HandsBackTheBytesOfWorkThatSucceeds) {
    const QByteArray big(3 * 1024 * 1024 + 17, 'x');  // more than a pipe holds at once
    EXPECT_EQ(CallContained([&] { return big; }), big);
    EXPECT_EQ(CallContained([] { return QByteArray(); }), QByteArray());
}

TEST(ContainedCall, WorkThatFailsGivesNothingAndTheProgramGoesOn) {
    const struct {
        const char* what;
        std::function<QByteArray()> work;
    } cases[] = {
        {"crash",
         [] {
             std::raise(SIGSEGV);
             return QByteArray("unreachable");
         }},
        {"abort", []() -> QByteArray { std::abort(); }},
        {"exception", []() -> QByteArray { throw std::runtime_error("broken file"); }},
        {"hang",
         [] {
             for (;;) pause();
             return QByteArray();
         }},
        {"answer past the size limit", [] { return QByteArray(17 * 1024 * 1024, 'y'); }},
        {"memory past the limit",
         [] {
             std::vector<std::vector<char>> blocks;
             for (int i = 0; i < 64; ++i) blocks.emplace_back(64 * 1024 * 1024, 'z');  // 4 GiB
             return QByteArray("unreachable");
         }},
        {"exit without answer", []() -> QByteArray { _exit(0); }},
    };
    for (const auto& c : cases) EXPECT_EQ(CallContained(c.work), std::nullopt) << c.what;
    // And the next call still works.
    EXPECT_EQ(CallContained([] { return QByteArray("fine"); }), QByteArray("fine"));
}

TEST(ContainedCall, AHangIsEndedAtTheTimeLimit) {
    ContainmentLimits limits;
    limits.timeoutMs = 50;
    EXPECT_EQ(CallContained(
                  [] {
                      sleep(30);
                      return QByteArray("late");
                  },
                  limits),
              std::nullopt);
}

// The child inherits the program's signal handlers: a termination signal that reaches only the
// child must end the child, not make the program quit.
TEST(ContainedCall, SignalInTheChildDoesNotEndTheProgram) {
    int received = 0;
    const TerminationSignals handlers([&](int) { ++received; });
    for (const int signal : {SIGTERM, SIGINT}) {
        EXPECT_EQ(CallContained([signal] {
                      std::raise(signal);
                      return QByteArray("survived");
                  }),
                  std::nullopt);
    }
    test::WaitUntil([&] { return received > 0; }, 300);
    EXPECT_EQ(received, 0);
}

}  // namespace
}  // namespace vantrel
