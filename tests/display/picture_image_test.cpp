#include "image/picture_image.h"

#include "display/decoders/render_limits.h"
#include "support/fixed_memory_status.h"

#include "picture_image_fixtures.h"
#include "support/fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

namespace vantrel {
namespace {

using test::Encoded;
using test::WriteBytes;

// Near-equal colours: lossy formats shift the channels a little.
bool Near(QRgb actual, QRgb expected, int tolerance = 24) {
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QImage WhiteCanvas(int width, int height) {
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    return canvas;
}

// Draws the picture on a white canvas and returns the canvas.
QImage DrawnOn(CPictureImage& picture, QSize canvasSize, int left, int top, int right, int bottom) {
    QImage canvas = WhiteCanvas(canvasSize.width(), canvasSize.height());
    QPainter painter(&canvas);
    EXPECT_TRUE(picture.Draw(painter, left, top, right, bottom));
    return canvas;
}

class PictureImageTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const {
        EXPECT_TRUE(WriteBytes(Path(name), bytes));
        return Path(name);
    }
    QTemporaryDir dir;
};

struct FormatCase {
    const char* name;
    QByteArray bytes;
};

// Each format, built in memory, under a name that hides its format: the content decides.
std::vector<FormatCase> FormatCases() {
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    return {
        {"bmp", Encoded(red, "bmp")},
        {"jpeg", Encoded(red, "jpeg")},
        {"gif", test::SolidGif(30, 20, qRgb(255, 0, 0))},
        {"png", Encoded(red, "png")},
        {"ico", Encoded(red, "ico")},
        {"tiff", Encoded(red, "tiff")},
        {"wmf", test::SolidWmf(30, 20, qRgb(255, 0, 0))},
        {"wmf-standard", test::SolidWmf(30, 20, qRgb(255, 0, 0), 0)},
        {"emf", test::SolidEmf(30, 20, qRgb(255, 0, 0))},
        {"exif-jpeg", test::ExifJpeg(30, 20)},
    };
}

TEST_F(PictureImageTest, EachFormatLoadsByContentWithItsSizeAndDrawsAtNaturalSize) {
    for (const FormatCase& format : FormatCases()) {
        SCOPED_TRACE(format.name);
        ASSERT_FALSE(format.bytes.isEmpty());
        const QString path = Write(QStringLiteral("picture-%1.dat").arg(format.name), format.bytes);
        CPictureImage picture;
        ASSERT_TRUE(picture.LoadFromFile(path));
        EXPECT_EQ(picture.sourcePath, path);
        if (QByteArray(format.name) == "wmf-standard") {
            // Without a placeable header there is no physical size: the scanned extent decides.
            ASSERT_GT(picture.width * picture.height, 0u);
            const QSize size = picture.GetSize();
            const QImage canvas = DrawnOn(picture, size * 2, 0, 0, 0, 0);
            EXPECT_TRUE(Near(canvas.pixel(size.width() / 2, size.height() / 2), qRgb(255, 0, 0)));
            continue;
        }
        EXPECT_EQ(picture.width, 30u);
        EXPECT_EQ(picture.height, 20u);
        EXPECT_EQ(picture.GetSize(), QSize(30, 20));

        const QImage canvas = DrawnOn(picture, {60, 40}, 0, 0, 0, 0);
        const QRgb expected = QByteArray(format.name) == "exif-jpeg" ? QColor(Qt::darkGreen).rgb() : qRgb(255, 0, 0);
        EXPECT_TRUE(Near(canvas.pixel(15, 10), expected)) << std::hex << canvas.pixel(15, 10);
        EXPECT_EQ(canvas.pixel(45, 30), qRgb(255, 255, 255)) << "drawn beyond its natural size";
    }
}

TEST_F(PictureImageTest, StreamAndResourceLoadsLeaveNoSourcePath) {
    QByteArray png = Encoded(QImage(7, 5, QImage::Format_RGB32), "png");
    QBuffer stream(&png);
    stream.open(QIODevice::ReadOnly);
    CPictureImage picture;
    picture.sourcePath = QStringLiteral("/before");
    ASSERT_TRUE(picture.LoadFromStream(stream));
    EXPECT_EQ(picture.GetSize(), QSize(7, 5));
    EXPECT_EQ(picture.sourcePath, QString());

    CPictureImage start;
    ASSERT_TRUE(start.LoadFromResource(171, QStringLiteral("JPG")));
    EXPECT_EQ(start.GetSize(), QSize(302, 189));
    EXPECT_EQ(start.sourcePath, QString());

    CPictureImage none;
    EXPECT_FALSE(none.LoadFromResource(170, QStringLiteral("JPG")));
    EXPECT_FALSE(none.LoadFromResource(171, QStringLiteral("PNG")));
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_EQ(none.GetSize(), QSize(0, 0));
}

TEST_F(PictureImageTest, MissingFileGivesFalseNothingHeldAndKeepsThePath) {
    CPictureImage picture;
    ASSERT_TRUE(picture.LoadFromFile(Write("good.png", Encoded(QImage(8, 8, QImage::Format_RGB32), "png"))));
    const QString missing = Path("missing.jpg");
    EXPECT_FALSE(picture.LoadFromFile(missing));
    EXPECT_FALSE(picture.IsLoaded());
    EXPECT_EQ(picture.width, 0u);
    EXPECT_EQ(picture.height, 0u);
    EXPECT_EQ(picture.GetSize(), QSize(0, 0));
    EXPECT_EQ(picture.sourcePath, missing);

    const QImage canvas = DrawnOn(picture, {20, 20}, 0, 0, 20, 20);
    EXPECT_EQ(canvas, WhiteCanvas(20, 20)) << "an empty picture must draw nothing";

    picture.Free();  // again, on an empty object
    EXPECT_EQ(picture.sourcePath, missing);
}

TEST_F(PictureImageTest, QuarterTurnTurnsClockwiseWithItsStoredSize) {
    // Left half red, right half blue: after a clockwise quarter turn red is on top.
    QImage halves(300, 200, QImage::Format_RGB32);
    halves.fill(Qt::blue);
    QPainter(&halves).fillRect(0, 0, 150, 200, Qt::red);
    CPictureImage picture;
    ASSERT_TRUE(picture.LoadFromFile(Write("halves.png", Encoded(halves, "png"))));

    picture.RotateFlip(Rotate90FlipNone);
    EXPECT_EQ(picture.GetSize(), QSize(200, 300));
    EXPECT_EQ(picture.width, 200u);
    EXPECT_EQ(picture.height, 300u);
    const QImage turned = DrawnOn(picture, {300, 300}, 0, 0, 0, 0);
    EXPECT_EQ(turned.pixel(100, 50), qRgb(255, 0, 0));
    EXPECT_EQ(turned.pixel(100, 250), qRgb(0, 0, 255));
    EXPECT_EQ(turned.pixel(250, 150), qRgb(255, 255, 255));

    for (int i = 0; i < 3; ++i) picture.RotateFlip(Rotate90FlipNone);
    EXPECT_EQ(picture.GetSize(), QSize(300, 200));
    EXPECT_EQ(QSize(int(picture.width), int(picture.height)), QSize(300, 200));
    EXPECT_EQ(DrawnOn(picture, {300, 300}, 0, 0, 0, 0).pixel(50, 100), qRgb(255, 0, 0));
    picture.RotateFlip(Rotate270FlipNone);
    EXPECT_EQ(QSize(int(picture.width), int(picture.height)), QSize(200, 300)) << "three quarters swap once";
}

TEST_F(PictureImageTest, DrawUsesTheRectangleAsGivenOnceAnyCoordinateIsNonZero) {
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    CPictureImage picture;
    ASSERT_TRUE(picture.LoadFromFile(Write("red.png", Encoded(red, "png"))));

    EXPECT_EQ(DrawnOn(picture, {100, 100}, 0, 0, 0, 50), WhiteCanvas(100, 100)) << "zero width draws nothing";

    // Enlarged three times and moved: the raster is stretched over the target.
    const QImage enlarged = DrawnOn(picture, {200, 200}, 10, 20, 130, 140);
    EXPECT_EQ(enlarged.pixel(12, 22), qRgb(255, 0, 0));
    EXPECT_EQ(enlarged.pixel(127, 137), qRgb(255, 0, 0));
    EXPECT_EQ(enlarged.pixel(8, 22), qRgb(255, 255, 255));
    EXPECT_EQ(enlarged.pixel(132, 137), qRgb(255, 255, 255));
}

TEST_F(PictureImageTest, RepaintWithoutChangeDecodesNothing) {
    CPictureImage picture;
    ASSERT_TRUE(picture.LoadFromFile(Write("photo.jpg", Encoded(QImage(640, 480, QImage::Format_RGB32), "jpeg"))));
    EXPECT_EQ(picture.DecodeCount(), 0) << "loading must read the header only";

    DrawnOn(picture, {400, 300}, 0, 0, 320, 240);
    DrawnOn(picture, {400, 300}, 0, 0, 320, 240);
    DrawnOn(picture, {400, 300}, 40, 30, 360, 270);  // moved, same size
    EXPECT_EQ(picture.DecodeCount(), 1);

    DrawnOn(picture, {400, 300}, 0, 0, 160, 120);
    EXPECT_EQ(picture.DecodeCount(), 2);
    picture.RotateFlip(Rotate90FlipNone);
    DrawnOn(picture, {400, 300}, 0, 0, 160, 120);
    EXPECT_EQ(picture.DecodeCount(), 3);
}

namespace {
// A device of 2 device pixels per logical pixel that records each image drawn on it.
class RecordingDevice : public QPaintDevice {
public:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF& r, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override {
            drawn.push_back({image.cacheKey(), image.size(), r.size()});
        }
        Type type() const override { return QPaintEngine::User; }
        struct Draw {
            qint64 key;
            QSize pixels;
            QSizeF logical;
        };
        std::vector<Draw> drawn;
    };
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable Engine engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return 200;
            case PdmHeight: return 150;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 2;
            case PdmDevicePixelRatioScaled: return int(2 * devicePixelRatioFScale());
            case PdmDepth: return 32;
            default: return 0;
        }
    }
};
}  // namespace

// At a device pixel ratio of 2 the raster is drawn at one raster pixel per device pixel, and each
// paint draws the raster kept: not a copy of all its pixels made for the paint.
TEST_F(PictureImageTest, DrawAtRatioTwoDrawsTheKeptRasterItself) {
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    CPictureImage picture;
    ASSERT_TRUE(picture.LoadFromFile(Write("photo.jpg", Encoded(photo, "jpeg"))));
    RecordingDevice device;
    for (int paint = 0; paint < 3; ++paint) {
        QPainter painter(&device);
        picture.Draw(painter, 10, 10, 170, 130);
    }
    const auto& drawn = device.engine.drawn;
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].pixels, QSize(320, 240));
    EXPECT_EQ(drawn[0].logical, QSizeF(160, 120));
    EXPECT_EQ(picture.DecodeCount(), 1);
    for (const auto& draw : drawn) EXPECT_EQ(draw.key, drawn[0].key) << "the same pixels at every paint";
}

// A picture with an alpha channel that lets nothing through draws as an opaque one (a plain copy,
// nothing erased under it, and a step to it repaints only what changed), with the pixels it had;
// one with a single translucent pixel keeps its alpha. At natural size and reduced, from Qt's
// reader and from the PNG rows.
TEST_F(PictureImageTest, AlphaThatLetsNothingThroughDrawsOpaque) {
    const auto pattern = [](int translucentAlpha) {
        QImage image(200, 100, QImage::Format_ARGB32);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) image.setPixel(x, y, qRgba(x, y * 2, (x + y) % 256, 255));
        if (translucentAlpha < 255) image.setPixel(150, 50, qRgba(10, 20, 30, translucentAlpha));
        return image;
    };
    const struct {
        const char* name;
        int alpha;
        const char* format;
        QSize drawn;
        bool opaque;
    } cases[] = {
        {"opaque png, natural size", 255, "png", {200, 100}, true},
        {"opaque png, reduced", 255, "png", {100, 50}, true},
        {"opaque tiff with alpha, reduced", 255, "tiff", {100, 50}, true},
        {"one translucent pixel, natural size", 128, "png", {200, 100}, false},
        {"one translucent pixel, reduced", 0, "png", {100, 50}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage source = pattern(c.alpha);
        CPictureImage picture;
        ASSERT_TRUE(picture.LoadFromFile(Write(QStringLiteral("a.") + c.format, Encoded(source, c.format))));
        EXPECT_EQ(picture.DrawsOpaque(c.drawn), c.opaque);
        const QImage drawn = DrawnOn(picture, {220, 120}, 0, 0, c.drawn.width(), c.drawn.height());
        if (c.drawn == source.size()) {
            // The same pixels as the picture itself drawn over the canvas.
            QImage expected = WhiteCanvas(220, 120);
            QPainter(&expected).drawImage(0, 0, source);
            EXPECT_EQ(drawn, expected);
        }
    }
}

// A raster made away from the picture (as a worker thread makes it) is taken only while it still
// fits: the same bytes at the same turn.
TEST_F(PictureImageTest, RasterMadeElsewhereIsTakenOnlyWhileItFits) {
    QImage red(64, 32, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = Write("photo.png", Encoded(red, "png"));
    CPictureImage picture;
    EXPECT_FALSE(picture.RequestRaster({32, 16})) << "nothing held";
    ASSERT_TRUE(picture.LoadFromFile(path));

    const auto request = picture.RequestRaster({32, 16});
    ASSERT_TRUE(request);
    const QImage made = CPictureImage::RenderRaster(*request);
    EXPECT_EQ(made.size(), QSize(32, 16));

    picture.RotateFlip(Rotate90FlipNone);
    EXPECT_FALSE(picture.AdoptRaster(*request, made)) << "turned since the request";
    picture.RotateFlip(Rotate270FlipNone);
    CPictureImage other;
    ASSERT_TRUE(other.LoadFromFile(path));
    EXPECT_FALSE(other.AdoptRaster(*request, made)) << "equal bytes of another load";
    EXPECT_FALSE(other.HasRasterFor({32, 16}));

    ASSERT_TRUE(picture.AdoptRaster(*request, made));
    EXPECT_TRUE(picture.HasRasterFor({32, 16}));
    EXPECT_FALSE(picture.RequestRaster({32, 16})) << "ready already";
    EXPECT_EQ(DrawnOn(picture, {40, 20}, 0, 0, 32, 16).pixel(16, 8), qRgb(255, 0, 0));
    EXPECT_EQ(picture.DecodeCount(), 1) << "the adopted raster is drawn, not decoded again";

    // A turned request makes the turned raster.
    picture.RotateFlip(Rotate90FlipNone);
    const auto turned = picture.RequestRaster({16, 32});
    ASSERT_TRUE(turned);
    EXPECT_EQ(CPictureImage::RenderRaster(*turned).size(), QSize(16, 32));

    picture.DropRaster();
    EXPECT_TRUE(picture.IsLoaded());
    EXPECT_FALSE(picture.HasRasterFor({32, 16}));

    // Metafiles are rendered on the picture's own thread only.
    CPictureImage metafile;
    ASSERT_TRUE(metafile.LoadFromFile(Write("drawing.wmf", test::SolidWmf(300, 200, qRgb(0, 0, 255)))));
    EXPECT_FALSE(metafile.RequestRaster({30, 20}));
}

TEST_F(PictureImageTest, MetafilesRenderAtTheDrawnSize) {
    const struct {
        const char* name;
        QByteArray bytes;
    } metafiles[] = {
        {"wmf", test::SolidWmf(300, 200, qRgb(0, 0, 255))},
        {"emf", test::SolidEmf(300, 200, qRgb(0, 0, 255))},
    };
    for (const auto& metafile : metafiles) {
        SCOPED_TRACE(metafile.name);
        CPictureImage picture;
        ASSERT_TRUE(picture.LoadFromFile(Write(QStringLiteral("vector.%1").arg(metafile.name), metafile.bytes)));
        EXPECT_EQ(picture.GetSize(), QSize(300, 200));
        // Twice the natural size: the fill reaches the far corner, nothing spills beyond it.
        const QImage canvas = DrawnOn(picture, {700, 500}, 0, 0, 600, 400);
        EXPECT_TRUE(Near(canvas.pixel(300, 200), qRgb(0, 0, 255)));
        EXPECT_TRUE(Near(canvas.pixel(590, 390), qRgb(0, 0, 255)));
        EXPECT_EQ(canvas.pixel(650, 450), qRgb(255, 255, 255));

        // A target wider than any raster may be: rendered at the largest size allowed and stretched.
        const QImage wide = DrawnOn(picture, {200, 100}, -10000, 0, 10000, 100);
        EXPECT_TRUE(Near(wide.pixel(100, 50), qRgb(0, 0, 255)));
    }
}

TEST_F(PictureImageTest, MetadataSizeCountsExifPropertyItems) {
    CPictureImage picture;
    ASSERT_TRUE(picture.LoadFromFile(Write("exif.jpg", test::ExifJpeg(16, 16))));
    EXPECT_EQ(picture.metadataSize, (16u + 8u) + (16u + 2u));

    ASSERT_TRUE(picture.LoadFromFile(Write("plain.jpg", Encoded(QImage(16, 16, QImage::Format_RGB32), "jpeg"))));
    EXPECT_EQ(picture.metadataSize, 0u);
    ASSERT_TRUE(picture.LoadFromFile(Write("plain.png", Encoded(QImage(16, 16, QImage::Format_RGB32), "png"))));
    EXPECT_EQ(picture.metadataSize, 0u);
    picture.Free();
    EXPECT_EQ(picture.metadataSize, 0u);
}

TEST_F(PictureImageTest, UndecodableInputGivesFalseWithoutCrashing) {
    const QByteArray png = Encoded(QImage(64, 64, QImage::Format_RGB32), "png");
    const QByteArray wmf = test::SolidWmf(64, 64, qRgb(0, 0, 0));
    const QByteArray emf = test::SolidEmf(64, 64, qRgb(0, 0, 0));
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    // A placeable metafile claiming 30000 units at 1 unit per inch: 2.88 million pixels a side.
    QByteArray hugeWmf = test::SolidWmf(30000, 30000, qRgb(0, 0, 0), 1);
    // An enhanced metafile whose frame claims 10 metres a side.
    QByteArray hugeEmf = emf;
    for (int at : {32, 36}) {
        const qint32 frame = 1'000'000;
        for (int b = 0; b < 4; ++b) hugeEmf[at + b] = char((frame >> (8 * b)) & 0xFF);
    }
    // A record claiming more words than the file has.
    QByteArray overlongWmf = wmf;
    overlongWmf[22 + 18] = char(0xFF);
    overlongWmf[22 + 19] = char(0x7F);

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"noise", noise},
        {"png signature only", png.left(8)},
        {"png cut inside its header", png.left(20)},
        {"jpeg start marker only", QByteArray("\xFF\xD8\xFF\xE0", 4)},
        {"bmp signature with noise", QByteArray("BM") + noise},
        {"wmf cut inside a record", wmf.left(wmf.size() - 10)},
        {"wmf record overruns the file", overlongWmf},
        {"wmf of absurd size", hugeWmf},
        {"emf cut inside a record", emf.left(emf.size() - 10)},
        {"emf header only, cut", emf.left(60)},
        {"emf of absurd size", hugeEmf},
    };
    for (const auto& input : cases) {
        SCOPED_TRACE(input.name);
        CPictureImage picture;
        const QString path = Write("bad.jpg", input.bytes);
        EXPECT_FALSE(picture.LoadFromFile(path));
        EXPECT_FALSE(picture.IsLoaded());
        EXPECT_EQ(picture.GetSize(), QSize(0, 0));
        EXPECT_EQ(picture.width + picture.height + picture.metadataSize, 0u);
        EXPECT_EQ(DrawnOn(picture, {10, 10}, 0, 0, 10, 10), WhiteCanvas(10, 10));
    }
}

TEST_F(PictureImageTest, JpegCutInsideItsPixelsLoadsAndDrawsWithoutCrashing) {
    QImage gradient(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) gradient.setPixel(x, y, qRgb(x, y, (x + y) / 2));
    const QByteArray jpeg = Encoded(gradient, "jpeg");
    CPictureImage picture;
    // The header is whole, so the picture loads, as a viewer shows what a cut download holds.
    ASSERT_TRUE(picture.LoadFromFile(Write("cut.jpg", jpeg.left(jpeg.size() / 2))));
    EXPECT_EQ(picture.GetSize(), QSize(200, 200));
    const QImage canvas = DrawnOn(picture, {200, 200}, 0, 0, 200, 200);
    EXPECT_TRUE(Near(canvas.pixel(10, 10), gradient.pixel(10, 10), 40));
}

// A photo-like picture whose colours depend on `seed`, so two of them differ everywhere.
QImage Photo(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y,
                qRgb((x * 255 / width + seed) % 256, (y * 255 / height + 2 * seed) % 256, ((x + y) * 3 + seed) % 256));
    return image;
}

// Memory mode 0 loads every picture shown into one object: each decode writes into the rasters the
// one before let go of, and must draw exactly what a picture object of its own draws. Between
// pictures only the raster shown is held, and beside it the full-scale raster of a slight
// reduction (the next like picture decodes into it), never that of a reduction by much.
TEST_F(PictureImageTest, OneObjectReloadedDrawsExactlyAsANewOneAndHoldsOnlyWhatTheNextDecodeUses) {
    const QSize canvas(700, 500);
    const QRect slight(5, 5, 637, 478);  // 640 x 480 reduced a little, from a full-scale raster
    const QRect much(5, 5, 500, 375);    // 1200 x 900 decoded at half scale, then reduced by much
    // kept: the rasters held beside the one drawn (the full-scale raster of a slight reduction).
    const struct {
        const char* name;
        QString path;
        QRect rect;
        int turns;
        int kept;
    } steps[] = {
        {"first", Write("a.jpg", Encoded(Photo(640, 480, 0), "jpeg")), slight, 0, 1},
        {"same size, other pixels", Write("b.jpg", Encoded(Photo(640, 480, 90), "jpeg")), slight, 0, 1},
        {"turned", Write("c.jpg", Encoded(Photo(480, 640, 40), "jpeg")), slight, 1, 1},
        {"large, reduced much", Write("d.jpg", Encoded(Photo(1200, 900, 170), "jpeg")), much, 0, 0},
        {"same size again", Write("e.jpg", Encoded(Photo(640, 480, 200), "jpeg")), slight, 0, 1},
        {"png, through Qt's reader", Write("f.png", Encoded(Photo(640, 480, 30), "png")), slight, 0, 0},
    };
    CPictureImage reused;
    int keptBefore = -1;  // none before the first load
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(reused.LoadFromFile(step.path));
        EXPECT_EQ(reused.KeptRasters().Count(), keptBefore + 1) << "the raster shown before and what it kept";
        CPictureImage fresh;
        ASSERT_TRUE(fresh.LoadFromFile(step.path));
        for (int k = 0; k < step.turns; ++k) {
            reused.RotateFlip(Rotate90FlipNone);
            fresh.RotateFlip(Rotate90FlipNone);
        }
        const QRect& r = step.rect;
        const QImage drawn = DrawnOn(reused, canvas, r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        EXPECT_EQ(drawn, DrawnOn(fresh, canvas, r.left(), r.top(), r.right() + 1, r.bottom() + 1));
        EXPECT_EQ(reused.KeptRasters().Count(), step.kept);
        keptBefore = step.kept;
    }

    // Nothing is kept once nothing is held, or the raster is let go of.
    EXPECT_FALSE(reused.LoadFromFile(Write("broken.jpg", QByteArray("\xFF\xD8\xFF", 3))));
    EXPECT_EQ(reused.KeptRasters().Count(), 0);
    ASSERT_TRUE(reused.LoadFromFile(steps[0].path));
    DrawnOn(reused, canvas, slight.left(), slight.top(), slight.right() + 1, slight.bottom() + 1);
    reused.DropRaster();
    EXPECT_EQ(reused.KeptRasters().Count(), 0);
    DrawnOn(reused, canvas, slight.left(), slight.top(), slight.right() + 1, slight.bottom() + 1);
    reused.Free();
    EXPECT_EQ(reused.KeptRasters().Count(), 0);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// Each way a file can fail to show gives its reason: at the load where the header tells, at the
// draw where only the pixels do. A FIFO or a device is refused at once, not waited on or read.
TEST_F(PictureImageTest, FileThatCannotBeShownSaysWhy) {
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) noise.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y) % 256));
    const QByteArray png = Encoded(noise, "png");
    QByteArray bmpUnknownCompression = Encoded(noise, "bmp");
    bmpUnknownCompression[30] = char(9);
    const QString fifo = Path("fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString deviceLink = Path("zero.png");
    ASSERT_TRUE(QFile::link("/dev/zero", deviceLink));
    FixedMemoryStatus little;
    little.snapshot.availPhys = 1 << 20;  // a 64 x 64 raster fits, 800 x 600 at 16 bits a channel does not

    const struct {
        const char* name;
        QString path;
        PictureFailure atLoad;  // None: the load holds the picture and the draw fails
        PictureFailure atDraw;
    } cases[] = {
        {"missing", Path("missing.png"), PictureFailure::Unreadable, PictureFailure::Unreadable},
        {"folder", dir.path(), PictureFailure::Unreadable, PictureFailure::Unreadable},
        {"fifo", fifo, PictureFailure::Unreadable, PictureFailure::Unreadable},
        {"link to a device", deviceLink, PictureFailure::Unreadable, PictureFailure::Unreadable},
        {"words", Write("words.png", "no picture in here"), PictureFailure::NotAPicture, PictureFailure::NotAPicture},
        {"png cut in its header", Write("head.png", png.left(20)), PictureFailure::Truncated,
         PictureFailure::Truncated},
        {"png cut in its pixels", Write("cut.png", png.left(png.size() / 2)), PictureFailure::None,
         PictureFailure::Truncated},
        {"bmp of unknown compression", Write("odd.bmp", bmpUnknownCompression), PictureFailure::Unsupported,
         PictureFailure::Unsupported},
        // A BMP needs its whole raster (a PNG is reduced through a window of rows).
        {"more than memory has", Write("large.bmp", Encoded(QImage(800, 600, QImage::Format_RGB32), "bmp")),
         PictureFailure::TooLarge, PictureFailure::TooLarge},
        {"a picture", Write("good.png", png), PictureFailure::None, PictureFailure::None},
        // PNG is reduced as it is read: no whole raster to find room for.
        {"8-bit png larger than memory, reduced",
         Write("rows.png", Encoded(QImage(800, 600, QImage::Format_RGB32), "png")), PictureFailure::None,
         PictureFailure::None},
    };
    SetDecodeMemoryStatus(&little);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPictureImage picture;
        EXPECT_EQ(picture.LoadFromFile(c.path), c.atLoad == PictureFailure::None);
        EXPECT_EQ(picture.Failure(), c.atLoad);
        DrawnOn(picture, {32, 32}, 0, 0, 32, 32);
        EXPECT_EQ(picture.Failure(), c.atDraw);
    }
    SetDecodeMemoryStatus(nullptr);
}

// A picture file is read only as far as its picture goes where its header tells (a bitmap's rows,
// a PNG file's end chunk), and not at all when it holds more than a picture may take: a sparse
// 3 GB file costs neither 3 GB nor the time to read them.
TEST_F(PictureImageTest, ReadsNoMoreOfAFileThanItsPictureUses) {
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    constexpr qint64 kSparse = qint64(3) << 30;
    const struct {
        const char* name;
        QByteArray bytes;
        bool shows;
    } cases[] = {
        {"bmp", Encoded(red, "bmp"), true},
        {"png", Encoded(red, "png"), true},
        {"tiff", Encoded(red, "tiff"), false},  // no end to find: the file is the picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("sparse.%1").arg(c.name), c.bytes);
        ASSERT_TRUE(QFile::resize(path, kSparse));
        CPictureImage picture;
        ASSERT_EQ(picture.LoadFromFile(path), c.shows);
        EXPECT_EQ(picture.HeldBytes(), c.shows ? c.bytes.size() : 0);
        EXPECT_EQ(picture.Failure(), c.shows ? PictureFailure::None : PictureFailure::TooLarge);
        if (c.shows) {
            EXPECT_EQ(DrawnOn(picture, {64, 48}, 0, 0, 64, 48).pixel(32, 24), qRgb(255, 0, 0));
        }
        QFile::remove(path);
    }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// A metafile's fills keep their exact colours (not the nearest named one), and a filled
// rectangle's edges are whole pixels: every pixel is the fill, the default black pen or untouched.
TEST_F(PictureImageTest, MetafileColoursAreExactAndEdgesUnblended) {
    for (const QRgb colour : {qRgb(240, 140, 20), qRgb(10, 20, 30), qRgb(123, 45, 200)}) {
        SCOPED_TRACE(testing::Message() << std::hex << colour);
        for (const int unitsPerInch : {96, 0}) {
            CPictureImage picture;
            ASSERT_TRUE(picture.LoadFromFile(Write("solid.wmf", test::SolidWmf(120, 80, colour, unitsPerInch))));
            for (const QSize size : {QSize(120, 80), QSize(300, 200)}) {
                const QImage canvas = DrawnOn(picture, size, 0, 0, size.width(), size.height());
                EXPECT_EQ(canvas.pixel(size.width() / 2, size.height() / 2), colour);
                int blended = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const QRgb p = canvas.pixel(x, y);
                        blended += p != colour && p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255);
                    }
                EXPECT_EQ(blended, 0) << size.width();
            }
        }
    }
}

}  // namespace
}  // namespace vantrel
