#pragma once

#include <cstdint>

namespace vantrel {

// The runtime's classic linear congruential generator: state = state * 214013 + 2531011 (mod 2^32),
// result = (state >> 16) & 32767. Starts at 1 and is never seeded, so a run always draws the same
// sequence for the same calls.
class MsvcRand {
public:
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 32767u);
    }

private:
    std::uint32_t state = 1;
};

}  // namespace vantrel
