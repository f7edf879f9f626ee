#include "display/decoders/webp_decoder.h"

#ifdef VANTREL_HAVE_WEBP

#include "display/decoders/area_reducer.h"
#include "display/decoders/picture_decoder.h"
#include "display/decoders/raster_decoder.h"
#include "display/decoders/raster_pool.h"
#include "display/decoders/render_limits.h"
#include "support/fixed_memory_status.h"
#include "support/modern_pictures.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <webp/decode.h>
#include <webp/encode.h>

namespace vantrel {
namespace {

enum class Kind { Lossy, Lossless };

struct Case {
    const char* name;
    Kind kind;
    bool alpha;
    QSize size;
    bool noise = false;  // every pixel its own: a lossless file of several pieces
};

// A picture with gradients, stripes of one and two pixels and (with alpha) a ramp from clear to
// opaque with fully clear patches whose hidden colour must not show.
QImage Picture(const Case& c) {
    QImage image(c.size, QImage::Format_ARGB32);
    quint32 seed = 12345;
    for (int y = 0; y < c.size.height(); ++y)
        for (int x = 0; x < c.size.width(); ++x) {
            int r = x * 255 / std::max(1, c.size.width() - 1);
            int g = y * 255 / std::max(1, c.size.height() - 1);
            int b = (x / 2 + y) % 2 ? 230 : 20;
            int a = 255;
            if (c.alpha) a = (x + y) % 7 == 0 ? 0 : std::clamp(40 + x * 3 + y, 0, 255);
            if (c.noise) {
                seed = seed * 1664525u + 1013904223u;
                r = int(seed >> 24), g = int(seed >> 16 & 0xFF), b = int(seed >> 8 & 0xFF);
            }
            image.setPixel(x, y, qRgba(r, g, b, a));
        }
    return image;
}

QByteArray Encode(const Case& c) {
    const QImage image = Picture(c);
    uint8_t* out = nullptr;
    const int stride = int(image.bytesPerLine());
    const size_t size = c.kind == Kind::Lossless
                            ? WebPEncodeLosslessBGRA(image.constBits(), image.width(), image.height(), stride, &out)
                            : WebPEncodeBGRA(image.constBits(), image.width(), image.height(), stride, 85, &out);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    WebPFree(out);
    return bytes;
}

// libwebp's full-size decode, premultiplied as the program draws it.
QImage Reference(const QByteArray& bytes) {
    int width = 0, height = 0;
    uint8_t* pixels =
        WebPDecodeBGRA(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &width, &height);
    if (!pixels) return {};
    const QImage image = QImage(pixels, width, height, width * 4, QImage::Format_ARGB32)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    WebPFree(pixels);
    return image;
}

QImage AreaAverage(const QImage& full, QSize size) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<float> scratch;
    AreaReducer(full.size(), size)
        .Reduce(full.constBits(), full.bytesPerLine(), out.bits(), out.bytesPerLine(), 0, size.height(), scratch);
    return out;
}

struct Difference {
    int largest = 256;
    double mean = 256;
};

// Over every byte lane, alpha included.
Difference Compare(const QImage& image, const QImage& reference) {
    const QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (a.size() != reference.size()) return {};
    Difference d{0, 0};
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 4; ++i) {
            const int e = std::abs(int(a.constScanLine(y)[i]) - int(reference.constScanLine(y)[i]));
            d.largest = std::max(d.largest, e);
            sum += e;
        }
    d.mean = sum / (double(a.width()) * a.height() * 4);
    return d;
}

const Case kCases[] = {
    {"lossy", Kind::Lossy, false, {160, 96}},
    {"lossy, odd size", Kind::Lossy, false, {77, 53}},
    {"lossy with alpha", Kind::Lossy, true, {77, 53}},
    {"lossless", Kind::Lossless, false, {77, 53}},
    {"lossless with alpha", Kind::Lossless, true, {77, 53}},
    {"lossless noise of several pieces", Kind::Lossless, false, {360, 300}, true},
};

// At its natural size each kind is libwebp's own full decode (premultiplied alpha one apart at most:
// libwebp and Qt round it each their way). Reduced, a lossless picture is the area average of that
// decode within two steps. A lossy one is reduced in its YUV planes before the colour conversion,
// its chroma from the half-size planes, so the colours of sharp coloured edges differ from the area
// average of the full decode (the stripes here are the hard case: up to 78 steps, 1.5 on average);
// against the area average of the picture encoded it is within one step on average of what that
// area average of the full decode gives.
TEST(WebPDecoder, EveryKindDecodesAsLibWebPAndReducesByAreaAveraging) {
    const WebPDecoder decoder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Encode(c);
        ASSERT_FALSE(bytes.isEmpty());
        if (c.noise) {
            ASSERT_GT(bytes.size(), 256 * 1024);
        }
        EXPECT_EQ(decoder.ReadSize(bytes), c.size);
        const QImage reference = Reference(bytes);
        ASSERT_EQ(reference.size(), c.size);
        const QImage image = decoder.Render(bytes, c.size, c.size);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image.format(), c.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        EXPECT_LE(Compare(image, reference).largest, c.alpha ? 1 : 0);

        for (const QSize target :
             {QSize(c.size.width() * 2 / 5, c.size.height() * 2 / 5), QSize(c.size.width() - 1, c.size.height() - 1)}) {
            SCOPED_TRACE(std::to_string(target.width()) + " x " + std::to_string(target.height()));
            const QImage small = decoder.Render(bytes, c.size, target);
            ASSERT_EQ(small.size(), target);
            EXPECT_EQ(small.format(), image.format());
            const QImage expected = AreaAverage(reference, target);
            if (c.kind == Kind::Lossless) {
                EXPECT_LE(Compare(small, expected).largest, 2);
            } else {
                const QImage truth =
                    AreaAverage(Picture(c).convertToFormat(QImage::Format_ARGB32_Premultiplied), target);
                EXPECT_LE(Compare(small, truth).mean, Compare(expected, truth).mean + 1.0);
                EXPECT_LE(Compare(small, expected).mean, 2.0);
            }
        }
    }
}

// A reduction averages what it leaves out: one-pixel black and white stripes become grey, not
// black or white as a reduction that drops pixels makes them.
TEST(WebPDecoder, AReductionAveragesFineStripes) {
    QImage stripes(90, 60, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x) stripes.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessBGRA(stripes.constBits(), stripes.width(), stripes.height(),
                                               int(stripes.bytesPerLine()), &out);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    WebPFree(out);
    const QImage small = WebPDecoder().Render(bytes, stripes.size(), QSize(36, 24));
    ASSERT_EQ(small.size(), QSize(36, 24));
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            EXPECT_NEAR(qRed(small.pixel(x, y)), 128, 20) << x << ", " << y;
            EXPECT_NEAR(qBlue(small.pixel(x, y)), 128, 20) << x << ", " << y;
        }
}

// An animated file of two lossless frames: the canvas and the frames, each a VP8L chunk.
QByteArray Animation(QSize size) {
    const auto frame = [&](QRgb colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return test::EncodedWith(image, "webp", 100).mid(12);  // its VP8L chunk
    };
    QByteArray vp8x("VP8X");
    vp8x += test::Le32Bytes(10);
    vp8x += QByteArray("\x02\0\0\0", 4);  // an animation
    vp8x += test::Le32Bytes(std::uint32_t(size.width() - 1)).left(3);
    vp8x += test::Le32Bytes(std::uint32_t(size.height() - 1)).left(3);
    QByteArray body = QByteArray("WEBP") + vp8x;
    body += QByteArray("ANIM") + test::Le32Bytes(6) + QByteArray(6, '\0');
    for (QRgb colour : {0xFFC02040u, 0xFF2040C0u}) {
        QByteArray anmf = QByteArray(6, '\0');  // at 0, 0
        anmf += test::Le32Bytes(std::uint32_t(size.width() - 1)).left(3);
        anmf += test::Le32Bytes(std::uint32_t(size.height() - 1)).left(3);
        anmf += test::Le32Bytes(100).left(3);  // 100 ms
        anmf += QByteArray(1, '\0');
        anmf += frame(colour);
        body += QByteArray("ANMF") + test::Le32Bytes(std::uint32_t(anmf.size())) + anmf;
        if (anmf.size() % 2) body.append('\0');
    }
    return QByteArray("RIFF") + test::Le32Bytes(std::uint32_t(body.size())) + body;
}

// An animation is read by Qt's reader as before: its first frame is the picture (the player shows
// the others).
TEST(WebPDecoder, AnAnimationShowsQtsFirstFrame) {
    const WebPDecoder decoder;
    const RasterDecoder qt("webp");
    const QByteArray bytes = Animation(QSize(31, 17));
    ASSERT_EQ(qt.ReadSize(bytes), QSize(31, 17));
    EXPECT_EQ(decoder.ReadSize(bytes), QSize(31, 17));
    const QImage first = qt.Render(bytes, QSize(31, 17), QSize(31, 17));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.pixel(3, 3), 0xFFC02040u);
    EXPECT_EQ(decoder.Render(bytes, QSize(31, 17), QSize(31, 17)), first);
    EXPECT_EQ(decoder.Render(bytes, QSize(31, 17), QSize(12, 7)), qt.Render(bytes, QSize(31, 17), QSize(12, 7)));
}

// Cut and damaged files end as they did through Qt's reader: the same size read (or none), a
// picture or none, and the same reason for none.
TEST(WebPDecoder, CutAndDamagedFilesEndAsThroughQtsReader) {
    const WebPDecoder decoder;
    const RasterDecoder qt("webp");
    for (const Case& c : {kCases[0], kCases[2], kCases[3]}) {
        const QByteArray good = Encode(c);
        std::vector<std::pair<std::string, QByteArray>> broken;
        for (const qsizetype keep : {qsizetype(10), qsizetype(30), good.size() / 2, good.size() - 3})
            broken.emplace_back("cut to " + std::to_string(keep), good.left(keep));
        QByteArray damaged = good;
        for (qsizetype i = damaged.size() / 3; i < damaged.size() * 2 / 3; ++i) damaged[i] = char(i * 37);
        broken.emplace_back("damaged", damaged);
        QByteArray header = good;
        for (qsizetype i = 20; i < 40 && i < header.size(); ++i) header[i] = char(0xA5);
        broken.emplace_back("damaged header", header);
        for (const auto& [what, bytes] : broken) {
            SCOPED_TRACE(std::string(c.name) + ", " + what);
            const QSize size = decoder.ReadSize(bytes);
            EXPECT_EQ(size, qt.ReadSize(bytes));
            if (!size.isValid()) {
                EXPECT_EQ(decoder.ExplainFailure(bytes, size), qt.ExplainFailure(bytes, size));
                continue;
            }
            const QImage image = decoder.Render(bytes, size, size);
            const QImage viaQt = qt.Render(bytes, size, size);
            EXPECT_EQ(image.isNull(), viaQt.isNull());
            if (image.isNull()) {
                EXPECT_EQ(decoder.ExplainFailure(bytes, size), qt.ExplainFailure(bytes, size));
            }
        }
    }
    EXPECT_FALSE(decoder.ReadSize(QByteArray("RIFF\x10\0\0\0WEBPVP8 garbage", 24)).isValid());
}

// A lossless picture is decoded whole by libwebp, so one larger than the memory there is says so
// ("too large", as through Qt's reader); a lossy one is decoded a few rows at a time and shows.
TEST(WebPDecoder, OnlyALosslessPictureNeedsRoomForItsWholeRaster) {
    const WebPDecoder decoder;
    const QByteArray lossless = Encode({"lossless", Kind::Lossless, false, {800, 600}});
    const QByteArray lossy = Encode({"lossy", Kind::Lossy, false, {800, 600}});
    FixedMemoryStatus little;
    little.snapshot.availPhys = 1 << 20;  // 800 x 600 at 4 bytes a pixel does not fit
    SetDecodeMemoryStatus(&little);
    EXPECT_FALSE(decoder.ReadSize(lossless).isValid());
    EXPECT_EQ(decoder.ExplainFailure(lossless, QSize()), PictureFailure::TooLarge);
    EXPECT_EQ(decoder.ReadSize(lossy), QSize(800, 600));
    EXPECT_EQ(decoder.Render(lossy, QSize(800, 600), QSize(80, 60)).size(), QSize(80, 60));
    SetDecodeMemoryStatus(nullptr);
}

// A stop asked for before the decode gives no picture and keeps the pool's rasters; one asked for
// while the pieces are decoded gives none or the whole picture, never a part of one.
TEST(WebPDecoder, AStopEndsTheDecodeWithNoPartPicture) {
    const WebPDecoder decoder;
    const Case noise{"noise", Kind::Lossless, false, {700, 500}, true};
    const QByteArray bytes = Encode(noise);
    ASSERT_GT(bytes.size(), 1024 * 1024);
    const QImage whole = decoder.Render(bytes, noise.size, noise.size);
    ASSERT_FALSE(whole.isNull());

    RasterPool pool;
    pool.Recycle(QImage(noise.size, QImage::Format_RGB32));
    std::stop_source asked;
    asked.request_stop();
    EXPECT_TRUE(decoder.RenderPooled(bytes, noise.size, noise.size, pool, asked.get_token()).isNull());
    EXPECT_EQ(pool.Count(), 1);

    for (int round = 0; round < 4; ++round) {
        std::stop_source source;
        QImage image;
        std::thread decoding(
            [&] { image = decoder.RenderPooled(bytes, noise.size, noise.size, pool, source.get_token()); });
        for (int spin = 0; spin < round * 1000; ++spin) std::this_thread::yield();
        source.request_stop();
        decoding.join();
        if (!image.isNull()) {
            EXPECT_EQ(image, whole);
        }
        pool.Recycle(std::move(image));
        EXPECT_LE(pool.Count(), 1);
    }
}

TEST(WebPDecoder, IsTheDecoderForWebP) {
    EXPECT_NE(dynamic_cast<const WebPDecoder*>(PictureDecoder::ForFormat(PictureFormat::WebP)), nullptr);
}

}  // namespace
}  // namespace vantrel

#endif  // VANTREL_HAVE_WEBP
