#include "display/decoders/area_reducer.h"

#include <QImage>
#include <QRandomGenerator>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Area averaging the plain way, in doubles: each target pixel the mean of the source area it
// covers, a partly covered pixel by its share.
double ReferenceLane(const QImage& source, QSize target, int x, int y, int lane) {
    const double sx = double(source.width()) / target.width(), sy = double(source.height()) / target.height();
    double sum = 0;
    for (int j = int(y * sy); j < source.height() && j < (y + 1) * sy; ++j) {
        const double wy = std::min<double>(j + 1, (y + 1) * sy) - std::max<double>(j, y * sy);
        for (int i = int(x * sx); i < source.width() && i < (x + 1) * sx; ++i) {
            const double wx = std::min<double>(i + 1, (x + 1) * sx) - std::max<double>(i, x * sx);
            sum += wx * wy * source.constScanLine(j)[i * 4 + lane];
        }
    }
    return sum / (sx * sy);
}

QImage Reduced(const QImage& source, QSize target) {
    const AreaReducer reducer(source.size(), target);
    QImage out(target, QImage::Format_RGB32);
    std::vector<float> scratch;
    // In two uneven bands, as the decoder's threads make them.
    const int split = target.height() / 3;
    reducer.Reduce(source.constBits(), source.bytesPerLine(), out.bits(), out.bytesPerLine(), split, target.height(),
                   scratch);
    reducer.Reduce(source.constBits(), source.bytesPerLine(), out.bits(), out.bytesPerLine(), 0, split, scratch);
    return out;
}

TEST(AreaReducerTest, AveragesTheCoveredAreaAsThePlainWayDoes) {
    QRandomGenerator random(7);
    QImage source(53, 41, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) source.setPixel(x, y, random.generate() | 0xFF000000u);
    for (const QSize target : {QSize(53, 41), QSize(52, 40), QSize(27, 21), QSize(10, 7), QSize(1, 1), QSize(53, 3)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(target.width()).arg(target.height()).toStdString());
        const QImage out = Reduced(source, target);
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x)
                for (int lane = 0; lane < 4; ++lane)
                    ASSERT_LE(std::abs(out.constScanLine(y)[x * 4 + lane] - ReferenceLane(source, target, x, y, lane)),
                              0.6)
                        << x << "," << y << " lane " << lane;
        if (target == source.size()) {
            EXPECT_EQ(out, source);
        }
    }
}

TEST(AreaReducerTest, FineDetailAveragesOutInsteadOfAliasing) {
    // One-pixel black and white stripes reduced about eightfold by a factor that is not whole:
    // point sampling would show bands of black or white; averaging gives mid-grey, off by at most
    // the half stripe that one target pixel may hold more of one colour (255 / 2 / 8.1).
    QImage stripes(300, 8, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y) stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage out = Reduced(stripes, {37, 3});
    for (int x = 0; x < out.width(); ++x) EXPECT_NEAR(qGray(out.pixel(x, 1)), 127.5, 16.5) << x;
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 255);
}

TEST(AreaReducerTest, SourceRowsForTellsTheRowsABandReads) {
    const AreaReducer reducer({10, 10}, {10, 4});  // each target row covers 2.5 source rows
    EXPECT_EQ(reducer.SourceRowsFor(0), 0);
    EXPECT_EQ(reducer.SourceRowsFor(1), 3);
    EXPECT_EQ(reducer.SourceRowsFor(2), 5);
    EXPECT_EQ(reducer.SourceRowsFor(4), 10);
    EXPECT_EQ(reducer.FirstSourceRow(0), 0);
    EXPECT_EQ(reducer.FirstSourceRow(1), 2);
    EXPECT_EQ(reducer.FirstSourceRow(3), 7);
}

}  // namespace
}  // namespace vantrel
