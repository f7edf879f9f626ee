/*
 * Checks the size limits for rendered rasters: how a wanted size is reduced to fit, and which
 * sizes are accepted.
 */
#include "display/decoders/render_limits.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(RenderLimitsTest, ClampKeepsProportionsWithinSideAndByteBounds) {
    const struct {
        QSize wanted;
        QSize clamped;
    } cases[] = {
        {{1920, 1080}, {1920, 1080}},
        {{16384, 4096}, {16384, 4096}},  // exactly 256 MB
        {{20000, 100}, {16384, 81}},     // too wide
        {{100, 40000}, {40, 16384}},     // too tall
        {{16384, 16384}, {8192, 8192}},  // sides allowed, bytes four times too many
        {{0, 500}, {}},
        {{-5, 500}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wanted.width() << "x" << c.wanted.height());
        // Fractions are dropped: 20000 x 100 scales by 0.8192, so 81.92 becomes 81.
        const QSize clamped = ClampRenderSize(c.wanted);
        EXPECT_EQ(clamped, c.clamped);
        EXPECT_EQ(IsRenderableSize(clamped), !c.clamped.isEmpty());
    }
    // Just past each bound: 16384 x 4097 at 4 bytes a pixel is 65,536 bytes over 256 MB.
    EXPECT_FALSE(IsRenderableSize({16384, 4097}));
    EXPECT_FALSE(IsRenderableSize({16385, 1}));
}

}  // namespace
}  // namespace vantrel
