#include "acquisition/event_pump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// Counts the events posted to it that have been delivered.
class Receiver : public QObject {
public:
    static constexpr QEvent::Type Posted = QEvent::User;
    bool event(QEvent* event) override {
        if (event->type() != Posted) return QObject::event(event);
        ++delivered;
        return true;
    }
    void Post() { QCoreApplication::postEvent(this, new QEvent(Posted)); }
    int delivered = 0;
};

struct ClockedPump {
    EventPump::Clock::time_point at{};
    EventPump pump{10ms, [this] { return at; }};
};

TEST(EventPump, DispatchesAtTheFirstCallThenAtMostOncePerInterval) {
    struct Call {
        std::chrono::milliseconds at;
        bool dispatches;
    };
    // The interval counts from the end of the last dispatch.
    const Call calls[] = {{0ms, true},   {3ms, false}, {9ms, false},  {10ms, true},
                          {19ms, false}, {20ms, true}, {20ms, false}, {200ms, true}};
    ClockedPump clocked;
    Receiver receiver;
    for (const Call& call : calls) {
        clocked.at = EventPump::Clock::time_point(call.at);
        receiver.Post();
        const int before = receiver.delivered;
        EXPECT_EQ(clocked.pump.Pump(), call.dispatches) << call.at.count();
        // A dispatch delivers everything pending; a call that is not due delivers nothing.
        EXPECT_EQ(receiver.delivered > before, call.dispatches) << call.at.count();
    }
    QCoreApplication::processEvents();  // nothing of this test stays queued
}

TEST(EventPump, DispatchesAtOnceAfterARestartOrAnIdleEventLoop) {
    ClockedPump clocked;
    ASSERT_TRUE(clocked.pump.Pump());
    clocked.at += 1ms;
    EXPECT_FALSE(clocked.pump.Due());
    clocked.pump.Restart();
    EXPECT_TRUE(clocked.pump.Pump());

    clocked.at += 1ms;
    EXPECT_FALSE(clocked.pump.Due());
    // The program waits for events (the user between two commands): new work pumps at once.
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(clocked.pump.Due());
}

}  // namespace
}  // namespace vantrel
