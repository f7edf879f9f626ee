#pragma once

#include <cstdint>

namespace vantrel {

// Where a caption (or the "Loading..." text) is drawn: nine positions, row by row. Kept as a plain
// number because stored files may hold any value.
using TextPlacement = std::int32_t;

namespace placement {
constexpr TextPlacement TopLeft = 0;
constexpr TextPlacement TopCentre = 1;
constexpr TextPlacement TopRight = 2;
constexpr TextPlacement MiddleLeft = 3;
constexpr TextPlacement Centre = 4;
constexpr TextPlacement MiddleRight = 5;
constexpr TextPlacement BottomLeft = 6;
constexpr TextPlacement BottomCentre = 7;
constexpr TextPlacement BottomRight = 8;
}  // namespace placement

}  // namespace vantrel
