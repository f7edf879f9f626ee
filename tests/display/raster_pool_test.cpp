#include "display/decoders/raster_pool.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

constexpr QSize kScreen(1877, 1056);
constexpr QSize kFull(1920, 1080);

QImage Filled(QSize size, QRgb colour = qRgb(10, 20, 30)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(RasterPoolTest, TakeGivesTheKeptMemoryOfExactlyThatSizeAndFormat) {
    RasterPool pool;
    QImage full = Filled(kFull), screen = Filled(kScreen);
    const uchar* fullBits = full.constBits();
    const uchar* screenBits = screen.constBits();
    pool.Recycle(std::move(full));
    pool.Recycle(std::move(screen));
    ASSERT_EQ(pool.Count(), 2);

    const QImage takenScreen = pool.Take(kScreen, QImage::Format_RGB32);
    EXPECT_EQ(takenScreen.constBits(), screenBits);
    const QImage takenFull = pool.Take(kFull, QImage::Format_RGB32);
    EXPECT_EQ(takenFull.constBits(), fullBits);
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_TRUE(takenFull.isDetached());

    // Same size in another format: a fresh raster, and the kept one is let go of for it.
    pool.Recycle(Filled(kScreen));
    const QImage argb = pool.Take(kScreen, QImage::Format_ARGB32);
    EXPECT_EQ(argb.size(), kScreen);
    EXPECT_EQ(argb.format(), QImage::Format_ARGB32);
    EXPECT_EQ(pool.Count(), 0);
}

TEST(RasterPoolTest, ARasterStillSharedIsNeverKeptNorHandedOut) {
    RasterPool pool;
    QImage shown = Filled(kScreen, qRgb(200, 0, 0));
    const QImage stillOnScreen = shown;  // e.g. a copy someone still paints from
    pool.Recycle(std::move(shown));
    EXPECT_EQ(pool.Count(), 0);

    QImage taken = pool.Take(kScreen, QImage::Format_RGB32);
    EXPECT_NE(taken.constBits(), stillOnScreen.constBits());
    taken.fill(Qt::blue);
    EXPECT_EQ(stillOnScreen.pixel(5, 5), qRgb(200, 0, 0));
}

TEST(RasterPoolTest, StaysBoundedWhateverItIsGiven) {
    RasterPool pool;
    for (int k = 0; k < 10; ++k) pool.Recycle(Filled(QSize(100 + k, 50)));
    EXPECT_EQ(pool.Count(), RasterPool::kCapacity);
    // The newest are kept: the last one given comes back.
    EXPECT_EQ(pool.Take(QSize(109, 50), QImage::Format_RGB32).size(), QSize(109, 50));

    // A miss lets go of the oldest before the fresh raster is made, so a run of new sizes never
    // holds old rasters beside the new ones.
    pool.Recycle(Filled(QSize(300, 200)));
    ASSERT_EQ(pool.Count(), 2);
    const QImage fresh = pool.Take(QSize(640, 480), QImage::Format_RGB32);
    EXPECT_EQ(fresh.size(), QSize(640, 480));
    EXPECT_EQ(pool.Count(), 1);
    EXPECT_EQ(pool.Bytes(), QSize(300, 200).width() * 200 * 4);

    pool.Recycle(Filled(kFull));
    pool.DropLargerThan(300 * 200 * 4);
    EXPECT_EQ(pool.Count(), 1);
    EXPECT_EQ(pool.Take(QSize(300, 200), QImage::Format_RGB32).size(), QSize(300, 200));
    pool.Recycle(Filled(kFull));
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(pool.Bytes(), 0);
}

}  // namespace
}  // namespace vantrel
