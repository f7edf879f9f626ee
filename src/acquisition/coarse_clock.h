#pragma once

#include <chrono>

#include <time.h>

namespace vantrel {

// The system's monotonic clock as the scheduler's tick sees it (a few milliseconds' resolution):
// several times cheaper to read than the precise clock, for the throttles a folder scan asks at
// every directory entry, whose intervals are ten milliseconds and more.
struct CoarseClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<CoarseClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept {
        timespec at{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &at);
        return time_point(std::chrono::seconds(at.tv_sec) + std::chrono::nanoseconds(at.tv_nsec));
    }
};

}  // namespace vantrel
