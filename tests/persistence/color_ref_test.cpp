/*
 * Checks the conversion between QColor and a stored number that keeps red in its lowest byte, so
 * 0x123456 is red 0x56, green 0x34 and blue 0x12.
 */
#include "persistence/color_ref.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(ColorRef, ConvertsBothWays) {
    const struct {
        ColorRef stored;
        QColor color;
    } cases[] = {
        {16776960, QColor(0, 255, 255)},
        {0, QColor(0, 0, 0)},
        {0x0000FF, QColor(255, 0, 0)},
        {0x123456, QColor(0x56, 0x34, 0x12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(ToQColor(c.stored), c.color);
        EXPECT_EQ(ToColorRef(c.color), c.stored);
    }
    // A top byte carries no colour, and is never produced.
    EXPECT_EQ(ToQColor(0xFF00FFFFu), QColor(255, 255, 0));
    // Alpha 128 is dropped; 10, 20, 30 become 0A, 14, 1E, with blue highest.
    EXPECT_EQ(ToColorRef(QColor(10, 20, 30, 128)), 0x1E140Au);
}

}  // namespace
}  // namespace vantrel
