#pragma once

#include "acquisition/coarse_clock.h"

#include <QMetaObject>

#include <chrono>
#include <functional>

namespace vantrel {

// The event pump of long work that runs on the GUI thread (a folder scan asks at every directory
// entry): it dispatches the pending events at most once every `interval` (on the coarse monotonic
// clock), which keeps the windows alive and a click seen within that time, without paying for a
// full round of the event dispatcher at every call. It always dispatches at its first call, after
// Restart, and at the first call after the event loop waited for events (the work is new then,
// and what the user did before it should be seen at once).
class EventPump {
public:
    using Clock = CoarseClock;
    // Ten milliseconds: below what a user notices, and about a hundred directory entries a scan.
    static constexpr std::chrono::milliseconds DefaultInterval{10};

    explicit EventPump(std::chrono::milliseconds interval = DefaultInterval,
                       std::function<Clock::time_point()> now = &Clock::now);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // Dispatches the pending events when they are due; true when it did. The interval counts from
    // the end of the dispatch, so slow paints cannot take all the work's time.
    bool Pump();
    // Whether a dispatch is due now.
    bool Due() const;
    // The next call dispatches, however soon it comes.
    void Restart() { dispatched = false; }

private:
    std::chrono::milliseconds interval;
    std::function<Clock::time_point()> now;
    bool dispatched = false;  // since the last restart
    Clock::time_point last;   // the end of the last dispatch
    QMetaObject::Connection idle;
};

}  // namespace vantrel
