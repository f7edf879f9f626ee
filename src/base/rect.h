#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vantrel {

// A rectangle by its edges, right and bottom exclusive, as the stored formats keep it.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // The extents of any edges (a stored rectangle may hold any numbers), limited to int.
    int Width() const { return Extent(left, right); }
    int Height() const { return Extent(top, bottom); }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;

private:
    static int Extent(int from, int to) {
        const std::int64_t extent = std::int64_t{to} - from;
        return static_cast<int>(
            std::clamp<std::int64_t>(extent, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
};

}  // namespace vantrel
