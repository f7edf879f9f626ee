#include "image/picture_image.h"

#include "picture_image_fixtures.h"
#include "support/fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::Compare;
using test::Encoded;

// Two colours in halves, a third in a block and a 1-pixel grid in the lower left: colours, places
// and fine detail all show in a reduction. Palette formats get exactly these three colours.
QImage Pattern(QSize size, QImage::Format format) {
    QImage image(size, QImage::Format_ARGB32);
    const QRgb left = qRgb(220, 30, 30), right = qRgb(30, 40, 210), block = qRgb(250, 220, 40);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            QRgb c = x < size.width() / 2 ? left : right;
            if (x > size.width() / 8 && x < size.width() * 3 / 8 && y > size.height() / 8 && y < size.height() * 3 / 8)
                c = block;
            if (x < size.width() / 4 && y > size.height() * 5 / 8 && (x % 2 == 0 || y % 2 == 0)) c = right;
            image.setPixel(x, y, c);
        }
    if (format == QImage::Format_Mono) {
        // Two colours only: the block and the grid become the right half's colour.
        QImage mono(size, QImage::Format_Mono);
        mono.setColorTable({left, right});
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) mono.setPixel(x, y, image.pixel(x, y) == left ? 0 : 1);
        return mono;
    }
    if (format == QImage::Format_ARGB32) {
        for (int y = 0; y < size.height() / 2; ++y)  // the upper half half see-through
            for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, (image.pixel(x, y) & 0xFFFFFF) | 0x80000000);
        return image;
    }
    if (format == QImage::Format_Indexed8)
        return image.convertToFormat(format, {qRgb(0, 0, 0), left, right, block}, Qt::ThresholdDither);
    return image.convertToFormat(format);
}

// The file's own pixels (as Qt's reader gives them, unless the case knows them), scaled smoothly to
// `size` and drawn on white.
QImage Reference(const QByteArray& bytes, const QImage& known, QSize size) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QImage natural =
        (known.isNull() ? reader.read() : known).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    if (natural.isNull()) return {};
    QPainter painter(&canvas);
    painter.drawImage(
        0, 0, natural.size() == size ? natural : natural.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return canvas;
}

QImage Drawn(CPictureImage& picture, QSize size) {
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    picture.Draw(painter, 0, 0, size.width(), size.height());
    return canvas;
}

struct DepthCase {
    DepthCase(const char* name, std::function<QByteArray()> make, bool onlyReduced = false, QImage pixels = {})
        : name(name), make(std::move(make)), onlyReduced(onlyReduced), pixels(std::move(pixels)) {}
    const char* name;
    std::function<QByteArray()> make;
    bool onlyReduced;  // too large to compare at natural size or enlarged in a test
    QImage pixels;     // what the file holds, where Qt's reader cannot tell (else null)
};

// Two colours in halves, 5000 x 4000 at 16 bits a channel: 160 MB as Qt's reader decodes it.
QImage Large() {
    QImage large(5000, 4000, QImage::Format_RGBX64);
    large.fill(qRgb(30, 40, 210));
    QPainter(&large).fillRect(0, 0, 2500, 4000, QColor(220, 30, 30));
    return large;
}

// Every raster format at its bit depths, drawn at natural size, reduced and enlarged, against a
// smooth scaling of the same file: the reduction keeps each picture's colours whatever its depth or
// palette, and a picture over the readers' old 128 MB limit shows.
TEST(PictureDepthTest, EveryFormatAndDepthDrawsAsItsFileScaled) {
    const QSize size(240, 160);
    const auto file = [size](QImage::Format format, const char* type) {
        return [=] { return Encoded(Pattern(size, format), type); };
    };
    const uchar cmyk[4] = {40, 200, 120, 230};
    const QImage large = Large();
    const std::vector<DepthCase> cases = {
        {"png 1-bit palette", file(QImage::Format_Mono, "png")},
        {"png 8-bit palette", file(QImage::Format_Indexed8, "png")},
        {"png grey", file(QImage::Format_Grayscale8, "png")},
        {"png 16-bit grey", file(QImage::Format_Grayscale16, "png")},
        {"png 16-bit colour", file(QImage::Format_RGBX64, "png")},
        {"png alpha", file(QImage::Format_ARGB32, "png")},
        {"bmp 1-bit palette", file(QImage::Format_Mono, "bmp")},
        {"bmp 8-bit palette", file(QImage::Format_Indexed8, "bmp")},
        {"bmp 24-bit", file(QImage::Format_RGB32, "bmp")},
        {"bmp 32-bit alpha bit fields, 56-byte header",
         [&] { return test::AlphaMaskBmp(Pattern(size, QImage::Format_ARGB32)); }, false,
         Pattern(size, QImage::Format_ARGB32)},
        {"tiff 1-bit", file(QImage::Format_Mono, "tiff")},
        {"tiff 8-bit palette", file(QImage::Format_Indexed8, "tiff")},
        {"tiff grey", file(QImage::Format_Grayscale8, "tiff")},
        {"tiff 16-bit colour", file(QImage::Format_RGBA64, "tiff")},
        {"tiff alpha", file(QImage::Format_ARGB32, "tiff")},
        {"ico alpha",
         [] {
             return Encoded(Pattern({64, 48}, QImage::Format_ARGB32), "ico");
         }},
        {"gif", [] { return test::SolidGif(240, 160, qRgb(10, 200, 90)); }},
        {"cmyk jpeg", [&] { return test::CmykJpeg(240, 160, cmyk, JCS_CMYK, true); }},
        {"16-bit png of 160 MB decoded", [&] { return Encoded(large, "png"); }, true, large},
    };
    QTemporaryDir dir;
    for (const DepthCase& c : cases) {
        const QByteArray bytes = c.make();
        const QString path = dir.filePath("picture");
        ASSERT_TRUE(test::WriteBytes(path, bytes));
        CPictureImage picture;
        ASSERT_TRUE(picture.LoadFromFile(path)) << c.name;
        const QSize natural = picture.GetSize();
        const struct {
            const char* name;
            QSize size;
        } draws[] = {{"natural", natural}, {"reduced", natural * 2 / 5}, {"enlarged", natural * 5 / 2}};
        for (const auto& draw : draws) {
            if (c.onlyReduced && draw.size != natural * 2 / 5) continue;
            SCOPED_TRACE(testing::Message() << c.name << ", " << draw.name);
            const QImage reference = Reference(bytes, c.pixels, draw.size);
            ASSERT_FALSE(reference.isNull());
            const test::Difference d = Compare(Drawn(picture, draw.size), reference);
            // Area averaging and Qt's smooth scaling filter edges a little differently.
            EXPECT_LE(d.mean, 3.0);
            EXPECT_LE(d.max, 128);
        }
    }
}

}  // namespace
}  // namespace vantrel
