#include "display/decoders/jpeg_decoder.h"

#include "display/decoders/raster_pool.h"
#include "display/decoders/render_limits.h"
#include "platform/memory_status.h"

#include "picture_image_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

namespace vantrel {
namespace {

using test::CmykJpeg;
using test::Compare;
using test::Difference;
using test::Encoded;

// A photo-like picture: smooth gradients with two solid blocks whose places show whether a
// reduced raster is where it should be.
QImage Scene(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 255 - (x + y) * 255 / (width + height)));
    for (int y = height / 10; y < height * 3 / 10; ++y)
        for (int x = width / 10; x < width * 3 / 10; ++x) image.setPixel(x, y, qRgb(220, 30, 30));
    for (int y = height * 6 / 10; y < height * 9 / 10; ++y)
        for (int x = width * 6 / 10; x < width * 9 / 10; ++x) image.setPixel(x, y, qRgb(20, 40, 200));
    return image;
}

QByteArray Jpeg(const QImage& image, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// Qt's reader over the same bytes, whole or asked for a size; null when it fails.
QImage QtDecoded(const QByteArray& bytes, QSize scaled = {}) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    if (scaled.isValid()) reader.setScaledSize(scaled);
    QImage image;
    if (!reader.read(&image)) return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage Render(const QByteArray& bytes, QSize target) {
    const JpegDecoder decoder;
    return decoder.Render(bytes, decoder.ReadSize(bytes), target);
}

struct Sample {
    const char* name;
    QByteArray bytes;
};

std::vector<Sample> Samples() {
    const QImage scene = Scene(640, 480);
    return {
        {"baseline", Jpeg(scene, false)},
        {"progressive", Jpeg(scene, true)},
        {"grayscale", Jpeg(scene.convertToFormat(QImage::Format_Grayscale8), false)},
        {"odd size", Jpeg(Scene(333, 251), false)},
    };
}

TEST(JpegDecoderTest, MatchesQtsDecodingWholeAndReduced) {
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        const QImage whole = QtDecoded(sample.bytes);
        ASSERT_FALSE(whole.isNull());
        EXPECT_EQ(JpegDecoder().ReadSize(sample.bytes), whole.size());

        // At the natural size: the accurate decode, as Qt's.
        const QImage natural = Render(sample.bytes, whole.size());
        ASSERT_EQ(natural.format(), QImage::Format_RGB32);
        const Difference atNatural = Compare(natural, whole);
        EXPECT_LE(atNatural.max, 2);

        // Reduced: straight from a scale (no reduction), and between scales (reduced after).
        for (const QSize target : {whole.size() / 2, QSize(whole.width() * 2 / 3, whole.height() * 2 / 3),
                                   QSize(whole.width() / 5, whole.height() / 5)}) {
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(target.width()).arg(target.height()).toStdString());
            const QImage reduced = Render(sample.bytes, target);
            ASSERT_EQ(reduced.size(), target);
            const QImage smooth = whole.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const Difference d = Compare(reduced, smooth);
            EXPECT_LT(d.mean, 3);
            // The blocks' middles: where they should be, in their colours.
            for (const QPoint at : {QPoint(target.width() / 5, target.height() / 5),
                                    QPoint(target.width() * 3 / 4, target.height() * 3 / 4)})
                EXPECT_LE(Compare(reduced.copy(QRect(at, QSize(2, 2))), smooth.copy(QRect(at, QSize(2, 2)))).max, 6);
        }
    }
}

TEST(JpegDecoderTest, ScaledOutputHasExactlyTheAskedSizeNeverMoreThanNatural) {
    const QByteArray bytes = Jpeg(Scene(801, 601), false);
    const struct {
        QSize target;
        QSize expected;
    } cases[] = {
        {{801, 601}, {801, 601}},    // natural
        {{2000, 1500}, {801, 601}},  // enlarging is the painter's
        {{2000, 300}, {801, 300}},   // clamped per side
        {{401, 301}, {401, 301}},    // exactly the 1/2 scale (rounded up)
        {{400, 300}, {400, 300}},    // one less: reduced from 1/2
        {{101, 76}, {101, 76}},      // exactly 1/8
        {{102, 77}, {102, 77}},      // one more: reduced from 1/4
        {{1, 1}, {1, 1}},           {{0, -5}, {1, 1}}, {{800, 1}, {800, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.target.width()).arg(c.target.height()).toStdString());
        const QImage image = Render(bytes, c.target);
        EXPECT_EQ(image.size(), c.expected);
        EXPECT_FALSE(image.hasAlphaChannel());
        EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 255);
    }
}

TEST(JpegDecoderTest, CmykAndYcckReadAsQtReadsThem) {
    const uchar cmyk[4] = {200, 100, 50, 180};
    const struct {
        const char* name;
        J_COLOR_SPACE stored;
        bool adobe;
    } cases[] = {
        {"cmyk, Adobe marker", JCS_CMYK, true}, {"cmyk, no marker", JCS_CMYK, false}, {"ycck", JCS_YCCK, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = CmykJpeg(64, 48, cmyk, c.stored, c.adobe);
        const QImage qt = QtDecoded(bytes);
        ASSERT_FALSE(qt.isNull());
        // Stored inverted: red = k * c / 255 and so on.
        const QRgb middle = qt.pixel(32, 24);
        EXPECT_NEAR(qRed(middle), 180 * 200 / 255, 3);
        EXPECT_NEAR(qBlue(middle), 180 * 50 / 255, 3);
        EXPECT_LE(Compare(Render(bytes, {64, 48}), qt).max, 1);
        const QImage reduced = Render(bytes, {21, 16});
        ASSERT_EQ(reduced.size(), QSize(21, 16));
        EXPECT_LE(Compare(reduced, qt.scaled(21, 16)).max, 2);
    }
}

TEST(JpegDecoderTest, CutFileShowsWhatItHoldsAndGreyForTheRest) {
    // Large enough that the reduced decode runs on several threads.
    const QImage scene = Scene(1600, 1200);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"baseline cut in half", Jpeg(scene, false).left(Jpeg(scene, false).size() / 2)},
        {"progressive cut in its first scans", Jpeg(scene, true).left(4000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage qt = QtDecoded(c.bytes);
        ASSERT_FALSE(qt.isNull()) << "Qt shows this file";
        EXPECT_EQ(qt.pixel(800, 1190), qRgb(128, 128, 128));
        const QImage whole = Render(c.bytes, scene.size());
        EXPECT_LE(Compare(whole, qt).max, 2);
        const QImage reduced = Render(c.bytes, {1000, 750});
        ASSERT_EQ(reduced.size(), QSize(1000, 750));
        EXPECT_EQ(reduced.pixel(500, 745), qRgb(128, 128, 128));
        EXPECT_LT(Compare(reduced, qt.scaled(1000, 750, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)).mean, 2.5);
    }
}

TEST(JpegDecoderTest, BrokenBytesGiveNoSizeOrANullImage) {
    const QByteArray good = Jpeg(Scene(1600, 1200), false);
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    // The frame header (SOF0) with its component count made impossible.
    QByteArray badFrame = good;
    const qsizetype sof = badFrame.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    badFrame[sof + 9] = char(7);
    // A scan header of garbage in the middle of the entropy data: Qt's reader fails on it.
    QByteArray badScan = good;
    badScan.replace(good.size() / 2, 8, QByteArray("\xFF\xDA\x00\x02\x01\x02\x03\x04", 8));
    // The frame claims 60000 x 60000 but holds nothing.
    QByteArray huge = Jpeg(Scene(16, 16), true);
    const qsizetype sof2 = huge.indexOf(QByteArray("\xFF\xC2", 2));
    ASSERT_GT(sof2, 0);
    for (int at : {5, 7}) {
        huge[sof2 + at] = char(0xEA);
        huge[sof2 + at + 1] = char(0x60);
    }

    const struct {
        const char* name;
        QByteArray bytes;
        bool sized;
    } cases[] = {
        {"empty", {}, false},
        {"start marker only", QByteArray("\xFF\xD8\xFF\xE0", 4), false},
        {"noise after a start marker", QByteArray("\xFF\xD8", 2) + noise, false},
        {"header cut before the frame", good.left(100), false},
        {"impossible frame", badFrame, false},
        {"garbage scan header", badScan, true},
        {"huge empty progressive frame", huge, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size = JpegDecoder().ReadSize(c.bytes);
        EXPECT_EQ(size.isValid(), c.sized);
        EXPECT_TRUE(JpegDecoder().Render(c.bytes, size.isValid() ? size : QSize(100, 100), {1000, 750}).isNull());
        EXPECT_TRUE(JpegDecoder().Render(c.bytes, size.isValid() ? size : QSize(100, 100), {160, 120}).isNull());
    }
    EXPECT_TRUE(QtDecoded(badScan).isNull());
}

TEST(JpegDecoderTest, BandsOnSeveralThreadsMakeExactlyTheDecodeFromTheTop) {
    const uchar cmyk[4] = {10, 120, 200, 40};
    const QByteArray baseline = Jpeg(Scene(1203, 905), false);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"baseline", baseline},
        {"grayscale", Jpeg(Scene(1000, 700).convertToFormat(QImage::Format_Grayscale8), false)},
        {"cmyk", CmykJpeg(900, 700, cmyk, JCS_CMYK, true)},
        {"cut", baseline.left(baseline.size() * 2 / 3)},
    };
    const JpegDecoder fromTop(1), threeBands(3), sevenBands(7);
    for (const auto& c : cases) {
        const QSize natural = fromTop.ReadSize(c.bytes);
        // Accurate at 1/1; reduced a little from 1/1 (accurate) and much (fast), from 1/2 and 1/4.
        for (const QSize target :
             {natural, natural - QSize(3, 2), natural * 3 / 5, natural / 2 - QSize(1, 1), natural / 3}) {
            SCOPED_TRACE(
                QStringLiteral("%1 at %2 x %3").arg(c.name).arg(target.width()).arg(target.height()).toStdString());
            const QImage expected = fromTop.Render(c.bytes, natural, target);
            ASSERT_EQ(expected.size(), target);
            EXPECT_EQ(threeBands.Render(c.bytes, natural, target), expected);
            EXPECT_EQ(sevenBands.Render(c.bytes, natural, target), expected);
        }
    }
}

// Every byte alike, the unused fourth byte of each pixel included.
bool SameBytes(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) return false;
    return true;
}

// The size decoded before any reduction: the smallest of 1/8, 1/4, 1/2, 1/1 that covers `target`.
QSize DecodedSizeFor(QSize natural, QSize target) {
    for (int denominator : {8, 4, 2}) {
        const QSize scaled((natural.width() + denominator - 1) / denominator,
                           (natural.height() + denominator - 1) / denominator);
        if (scaled.width() >= target.width() && scaled.height() >= target.height()) return scaled;
    }
    return natural;
}

TEST(JpegDecoderTest, RastersFromAPoolGiveExactlyTheFreshDecode) {
    const uchar cmyk[4] = {10, 120, 200, 40};
    const QByteArray baseline = Jpeg(Scene(1203, 905), false);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"baseline", baseline},
        {"progressive", Jpeg(Scene(800, 600), true)},
        {"cmyk", CmykJpeg(900, 700, cmyk, JCS_CMYK, true)},
        {"cut", baseline.left(baseline.size() / 2)},  // its lower rows come out grey
    };
    const JpegDecoder decoder;
    for (const auto& c : cases) {
        const QSize natural = decoder.ReadSize(c.bytes);
        // Whole, reduced a little and much from 1/1, exactly 1/2.
        for (const QSize target :
             {natural, natural - QSize(3, 2), natural * 3 / 5, DecodedSizeFor(natural, natural / 2)}) {
            SCOPED_TRACE(
                QStringLiteral("%1 at %2 x %3").arg(c.name).arg(target.width()).arg(target.height()).toStdString());
            const QImage fresh = decoder.Render(c.bytes, natural, target);
            ASSERT_EQ(fresh.size(), target);

            // Rasters of the very sizes the decode takes, full of what an earlier picture left.
            const QSize decoded = DecodedSizeFor(natural, target);
            const bool reduced = decoded != target;
            RasterPool pool;
            QImage old(decoded, QImage::Format_RGB32);
            old.fill(0x12345678u);
            const uchar* oldBits = old.constBits();
            pool.Recycle(std::move(old));
            QImage oldShown(target, QImage::Format_RGB32);
            oldShown.fill(0x9abcdef0u);
            const uchar* oldShownBits = oldShown.constBits();
            if (reduced) pool.Recycle(std::move(oldShown));

            const QImage pooled = decoder.RenderPooled(c.bytes, natural, target, pool);
            EXPECT_EQ(pooled.constBits(), reduced ? oldShownBits : oldBits) << "the kept memory is written";
            EXPECT_TRUE(SameBytes(pooled, fresh));
            // A reduction gives its full-scale raster back for the next picture.
            EXPECT_EQ(pool.Count(), reduced ? 1 : 0);
            if (!reduced) continue;
            EXPECT_EQ(pool.Take(decoded, QImage::Format_RGB32).constBits(), oldBits);

            // Between two pictures only the raster drawn is kept: the reduction still writes into it.
            RasterPool onlyShown;
            QImage shown(target, QImage::Format_RGB32);
            shown.fill(0x9abcdef0u);
            const uchar* shownBits = shown.constBits();
            onlyShown.Recycle(std::move(shown));
            const QImage again = decoder.RenderPooled(c.bytes, natural, target, onlyShown);
            EXPECT_EQ(again.constBits(), shownBits);
            EXPECT_TRUE(SameBytes(again, fresh));
        }
    }
}

TEST(JpegDecoderTest, RendersOnSeveralThreadsAtOnceAlike) {
    const QByteArray bytes = Jpeg(Scene(1600, 1200), true);
    const QImage expected = Render(bytes, {1100, 825});
    ASSERT_FALSE(expected.isNull());
    std::vector<QImage> results(4);
    std::vector<std::thread> threads;
    for (QImage& result : results) threads.emplace_back([&] { result = Render(bytes, {1100, 825}); });
    for (std::thread& thread : threads) thread.join();
    for (const QImage& result : results) EXPECT_EQ(result, expected);
}

// A progressive fixture: Y's sampling factors (chroma 1 x 1), the restart interval in MCUs, the
// scans (libjpeg's simple progression when empty) and the colour space stored.
QByteArray ProgressiveJpeg(const QImage& image, int h = 1, int v = 1, unsigned restart = 0,
                           std::vector<jpeg_scan_info> scans = {}, J_COLOR_SPACE stored = JCS_YCbCr) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    return test::LibjpegEncoded(
        image.width(), image.height(), 3, JCS_RGB,
        [&](jpeg_compress_struct& info) {
            jpeg_set_colorspace(&info, stored);
            jpeg_set_quality(&info, 92, TRUE);
            info.comp_info[0].h_samp_factor = h;
            info.comp_info[0].v_samp_factor = v;
            info.restart_interval = restart;
            if (scans.empty()) {
                jpeg_simple_progression(&info);
            } else {
                info.scan_info = scans.data();
                info.num_scans = static_cast<int>(scans.size());
            }
        },
        [&](int y) { return rgb.constScanLine(y); });
}

// A picture with fine detail in every component, so that every scan carries data.
QImage Detailed(int width, int height) {
    QImage image = Scene(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x * 7 + y * 3) % 11 < 3) image.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, (x * y) % 256));
    return image;
}

// DC first for all, then each component's AC by spectral selection alone, the last at reduced
// precision refined afterwards; a DC refinement in between.
std::vector<jpeg_scan_info> CustomScans() {
    return {
        {3, {0, 1, 2, 0}, 0, 0, 0, 1},   {1, {2, 0, 0, 0}, 1, 63, 0, 0}, {1, {0, 0, 0, 0}, 1, 9, 0, 0},
        {1, {1, 0, 0, 0}, 1, 63, 0, 0},  {3, {0, 1, 2, 0}, 0, 0, 1, 0},  {1, {0, 0, 0, 0}, 10, 63, 0, 1},
        {1, {0, 0, 0, 0}, 10, 63, 1, 0},
    };
}

class FixedMemory final : public MemoryStatus {
public:
    explicit FixedMemory(quint64 available) : available(available) {}
    MemorySnapshot Query() override {
        MemorySnapshot s;
        s.totalPhys = s.availPhys = available;
        s.totalVirtual = s.availVirtual = quint64(1) << 46;
        return s;
    }

private:
    quint64 available;
};

TEST(JpegDecoderTest, ProgressiveFramesInStreamsAndStagesAreExactlyTheOneStreamDecode) {
    const QImage odd = Detailed(1203, 905);
    const QByteArray simple444 = ProgressiveJpeg(odd);
    // Y's coefficients 1-9 left one bit short: a one-stream decode smooths its blocks.
    std::vector<jpeg_scan_info> short1 = CustomScans();
    short1[2].Al = 1;
    const uchar cmyk[4] = {10, 120, 200, 40};
    const QByteArray grey = Jpeg(odd.convertToFormat(QImage::Format_Grayscale8), true);
    using Split = JpegDecoder::Split;
    const struct {
        const char* name;
        QByteArray bytes;
        Split split;
    } cases[] = {
        {"4:4:4", simple444, Split::kComponentStreams},
        {"4:2:2", ProgressiveJpeg(odd, 2), Split::kComponentStreams},
        {"4:2:0", ProgressiveJpeg(odd, 2, 2), Split::kComponentStreams},
        {"4:2:0 even size", ProgressiveJpeg(Detailed(1280, 960), 2, 2), Split::kComponentStreams},
        {"restart interval", ProgressiveJpeg(odd, 2, 1, 7), Split::kComponentStreams},
        {"own scans", ProgressiveJpeg(odd, 2, 1, 0, CustomScans()), Split::kComponentStreams},
        {"precision left short", ProgressiveJpeg(odd, 1, 1, 0, short1), Split::kOneStream},
        {"cut in its last scans", simple444.left(simple444.size() * 9 / 10), Split::kOneStream},
        {"cut in its first scans", simple444.left(simple444.size() / 10), Split::kOneStream},
        {"rgb", ProgressiveJpeg(odd, 1, 1, 0, {}, JCS_RGB), Split::kOneStream},
        {"grayscale", grey, Split::kScanStages},
        {"grayscale cut", grey.left(grey.size() * 9 / 10), Split::kOneStream},
        {"cmyk", CmykJpeg(900, 700, cmyk, JCS_CMYK, true), Split::kOneStream},
        {"baseline", Jpeg(odd, false), Split::kOneStream},
    };
    // Every scan a stage of its own where the frame has them.
    const JpegDecoder oneStream(1), decoder(JpegDecoder::kDecodingThreads, 16);
    for (const auto& c : cases) {
        const QSize natural = decoder.ReadSize(c.bytes);
        ASSERT_FALSE(natural.isEmpty()) << c.name;
        // Accurate at 1/1; reduced much from 1/1 (fast), a little from 1/2 (accurate).
        for (const QSize target : {natural, natural * 3 / 5, natural / 2 - QSize(1, 1)}) {
            SCOPED_TRACE(
                QStringLiteral("%1 at %2 x %3").arg(c.name).arg(target.width()).arg(target.height()).toStdString());
            EXPECT_EQ(decoder.SplitFor(c.bytes, target), c.split);
            const QImage expected = oneStream.Render(c.bytes, natural, target);
            ASSERT_EQ(expected.size(), target);
            EXPECT_TRUE(SameBytes(decoder.Render(c.bytes, natural, target), expected));
        }
    }
    // Too small for threads: one stream.
    const QByteArray small = ProgressiveJpeg(Detailed(300, 200));
    EXPECT_EQ(decoder.SplitFor(small, {300, 200}), Split::kOneStream);
    EXPECT_EQ(oneStream.SplitFor(simple444, {1203, 905}), Split::kOneStream);
}

TEST(JpegDecoderTest, ScansAreCutIntoStagesWithTheLeastLargestStage) {
    const struct {
        std::vector<qsizetype> sizes;
        int stages;
        std::vector<int> stageOf;
    } cases[] = {
        {{6, 7, 4, 8, 1, 27}, 1, {0, 0, 0, 0, 0, 0}},
        {{6, 7, 4, 8, 1, 27}, 2, {0, 0, 0, 0, 0, 1}},
        {{6, 7, 4, 8, 1, 27}, 3, {0, 0, 1, 1, 1, 2}},
        {{8, 2, 9, 3, 7}, 3, {0, 0, 1, 2, 2}},
        {{5, 5, 5, 5}, 2, {0, 0, 1, 1}},
        {{3, 9, 2}, 5, {0, 1, 2}},  // more stages than scans: one scan each
        {{3, 9, 2}, 0, {0, 0, 0}},
        {{}, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.sizes) + " in " + std::to_string(c.stages));
        EXPECT_EQ(CutIntoStages(c.sizes, c.stages), c.stageOf);
    }
}

// A block given back is lent again, cleared where asked; a new one comes zero.
TEST(JpegDecoderTest, CoefficientBlocksAreKeptForTheNextDecode) {
    CoefficientBlockPool pool;
    constexpr size_t kBytes = 3 << 20;
    const auto zero = [](const CoefficientBlockPool::Block& block, size_t bytes) {
        const auto* data = static_cast<const uchar*>(block.address);
        return std::all_of(data, data + bytes, [](uchar b) { return b == 0; });
    };
    const CoefficientBlockPool::Block fresh = pool.Take(kBytes, false);
    ASSERT_NE(fresh.address, nullptr);
    EXPECT_GE(fresh.bytes, kBytes);
    EXPECT_TRUE(zero(fresh, kBytes));
    std::memset(fresh.address, 0xAB, kBytes);
    pool.Give(fresh);
    const CoefficientBlockPool::Block again = pool.Take(kBytes / 2, true);
    EXPECT_EQ(again.address, fresh.address) << "the kept block that holds it";
    EXPECT_TRUE(zero(again, kBytes / 2));
    const CoefficientBlockPool::Block larger = pool.Take(2 * kBytes, true);
    EXPECT_NE(larger.address, again.address);
    EXPECT_TRUE(zero(larger, 2 * kBytes));
    pool.Give(again);
    pool.Give(larger);
}

TEST(JpegDecoderTest, ComponentStreamsOnlyWithinTheMemoryBudget) {
    const QByteArray bytes = ProgressiveJpeg(Detailed(1203, 905), 2);
    const JpegDecoder oneStream(1), decoder;
    const QImage expected = oneStream.Render(bytes, {1203, 905}, {1203, 905});
    // Three coefficient buffers of 4.44 MB and the planes of 3.27 MB take 16.57 MB: they must fit
    // in half the budget, which is three quarters of the memory available (44.2 MB, 42.2 MiB).
    const struct {
        quint64 available;
        bool streams;
    } cases[] = {{64 << 20, true}, {43 << 20, true}, {42 << 20, false}, {4 << 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        FixedMemory memory(c.available);
        SetDecodeMemoryStatus(&memory);
        EXPECT_EQ(decoder.SplitFor(bytes, {1203, 905}) == JpegDecoder::Split::kComponentStreams, c.streams);
        EXPECT_TRUE(SameBytes(decoder.Render(bytes, {1203, 905}, {1203, 905}), expected));
        SetDecodeMemoryStatus(nullptr);
    }
}

// A decode asked to stop gives up within a step of each of its threads, wherever it is: in the
// first row group, in a progressive frame's input passes, near the end of the rows; it gives
// nothing and hands its rasters back to the pool, and the next decode is whole.
TEST(JpegDecoderTest, AStopEndsTheDecodeWithinAStepOfEachThread) {
    const struct {
        const char* name;
        QByteArray bytes;
        int threads;  // that the decode runs on
        QSize target;
        int bands = 1, stages = 3;  // the decoder's
    } cases[] = {
        {"banded baseline, reduced", Jpeg(Scene(1203, 905), false), 3, {1000, 752}, 3},
        {"baseline from the top", Jpeg(Scene(1203, 905), false), 1, {1203, 905}},
        {"progressive, reduced", Jpeg(Scene(1203, 905), true), 1, {1000, 752}},
        {"progressive as component streams, reduced", Jpeg(Scene(1203, 905), true), 3, {1000, 752}, 3},
        {"progressive as component streams in stages", Jpeg(Scene(1203, 905), true), 8, {1000, 752}, 3, 8},
        {"progressive greyscale in stages",
         Jpeg(Scene(1203, 905).convertToFormat(QImage::Format_Grayscale8), true),
         8,
         {1000, 752},
         3,
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JpegDecoder decoder(c.bands, c.stages);
        RasterPool pool;
        const test::StoppedRun whole = test::RunStoppedAt(decoder, decoder.stepHook, c.bytes, c.target, pool, 0);
        ASSERT_EQ(whole.image.size(), c.target);
        ASSERT_GE(whole.steps, 50);
        pool.Recycle(whole.image.copy());  // the pool keeps only rasters no other image shares
        const int kept = pool.Count();
        const qsizetype keptBytes = pool.Bytes();
        for (const int stopAt : {1, whole.steps / 3, whole.steps - 3}) {
            SCOPED_TRACE(stopAt);
            const test::StoppedRun stopped =
                test::RunStoppedAt(decoder, decoder.stepHook, c.bytes, c.target, pool, stopAt);
            EXPECT_TRUE(stopped.image.isNull());
            EXPECT_LE(stopped.afterStop, c.threads - 1) << "a step begun after the stop, on one thread";
            EXPECT_LE(stopped.steps, stopAt + 2 * (c.threads - 1))
                << "each other thread: one step under way, one begun after";
            EXPECT_EQ(pool.Count(), kept) << "the rasters taken are given back";
            EXPECT_EQ(pool.Bytes(), keptBytes);
        }
        EXPECT_EQ(decoder.RenderPooled(c.bytes, decoder.ReadSize(c.bytes), c.target, pool), whole.image);
    }
}

}  // namespace
}  // namespace vantrel
