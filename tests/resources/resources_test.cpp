/*
 * Judges the program's pictures and sounds by their decoded content, not just by their presence.
 * Icons and the zoom cursor go through RenderSvg, after which pixels are counted or sampled;
 * sounds go through ParseWave, which reads its numbers with Le; the start picture and the demo
 * pictures go through QImageReader. Most limits are ranges, so artwork may change as long as it
 * stays legible or audible. The demo pictures are found in a folder of the build tree, the rest by
 * resource id.
 */
#include "platform/resource_ids.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace vantrel {
namespace {

// Stretches the drawing over a square of `size` pixels. A new QImage has undefined pixels, so it
// is cleared first; after that, alpha shows just what the drawing painted.
QImage RenderSvg(const QString& path, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// The fraction of pixels with alpha above 128, so faint antialiased edges do not count.
double OpaqueShare(const QImage& image) {
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
    return static_cast<double>(opaque) / (image.width() * image.height());
}

// Every icon the toolbar, the about box and the options dialog name, with its partner: the hover
// icon of a two-icon button, or the lit look (-hover file) of a single-icon button.
struct IconCase {
    int id;
    // A resource path, not an id; empty when the icon has no other look.
    QString partner;
};

std::vector<IconCase> IconCases() {
    const std::pair<int, int> pairs[] = {{IconExit, IconExitHover},         {IconLoad, IconLoadHover},
                                         {IconNext, IconNextHover},         {IconOptions, IconOptionsHover},
                                         {IconPrevious, IconPreviousHover}, {IconRun, IconRunHover},
                                         {IconStop, IconStopHover},         {IconRotate, IconRotateHover},
                                         {IconFind, IconFindHover},         {IconZoom, IconZoomHover}};
    std::vector<IconCase> cases;
    // Each pair is entered in both directions, so the hover icon gets the full set of checks too,
    // not just the comparison with its partner.
    for (const auto& [normal, hover] : pairs) {
        cases.push_back({normal, IconPath(hover)});
        cases.push_back({hover, IconPath(normal)});
    }
    // The lit look of these has no id of its own here, so it is checked only as a partner: it must
    // load and must differ.
    for (int id : {IconWebPage, IconShowStopped, IconShowRunning, IconAutoHideOff, IconAutoHideOn, IconClose})
        cases.push_back({id, IconHoverPath(id)});
    cases.push_back({IconProgram, QString()});
    return cases;
}

TEST(Resources, EveryIconRendersLegiblyAndDiffersFromItsOtherLook) {
    for (const IconCase& c : IconCases()) {
        const QString path = IconPath(c.id);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QSvgRenderer(path).isValid());
        // QIcon reaches SVG files through a Qt plugin, so this can fail even where QSvgRenderer
        // reads the file well.
        EXPECT_FALSE(QIcon(path).pixmap(16, 16).isNull());
        for (int size : {16, 24}) {
            // A visible motif, not a stray dot and not a filled square.
            const double share = OpaqueShare(RenderSvg(path, size));
            // At 16 pixels square, 256 in all, these limits ask for 31 to 243 opaque pixels.
            EXPECT_GT(share, 0.12) << size;
            EXPECT_LT(share, 0.95) << size;
        }
        if (c.partner.isEmpty()) continue;
        ASSERT_TRUE(QSvgRenderer(c.partner).isValid()) << c.partner.toStdString();
        EXPECT_NE(RenderSvg(path, 24), RenderSvg(c.partner, 24)) << c.partner.toStdString();
    }
}

TEST(Resources, ZoomCursorIsA32PixelMagnifierCentredOnItsHotSpot) {
    const QString path = CursorPath(CursorZoom);
    QSvgRenderer renderer(path);
    ASSERT_TRUE(renderer.isValid());
    // With the natural size equal to the rendered one, the drawing is not scaled, and its units
    // match the hot spot's pixel coordinates.
    EXPECT_EQ(renderer.defaultSize(), QSize(CursorSize, CursorSize));
    const QImage image = RenderSvg(path, CursorSize);
    // Clear glass at the hot spot, a solid rim all round it at the lens radius.
    EXPECT_LT(qAlpha(image.pixel(CursorZoomHotSpotX, CursorZoomHotSpotY)), 128);
    constexpr int Radius = 8;
    for (const QPoint d : {QPoint(Radius, 0), QPoint(-Radius, 0), QPoint(0, Radius), QPoint(0, -Radius)}) {
        const QRgb rim = image.pixel(QPoint(CursorZoomHotSpotX, CursorZoomHotSpotY) + d);
        // Both checks are needed: qGray ignores alpha, so a fully transparent pixel would pass as
        // dark.
        EXPECT_GT(qAlpha(rim), 200) << d.x() << "," << d.y();
        EXPECT_LT(qGray(rim), 100) << d.x() << "," << d.y();
    }
}

struct Wave {
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    QByteArray data;
};

// Reads up to four bytes as a little-endian number, starting from the last: 0x22 0x56 gives
// 0x5622, which is 22050. The cast stops bytes above 0x7F from being sign-extended. The caller
// makes sure the range lies inside the array.
std::uint32_t Le(const QByteArray& b, qsizetype at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// Walks the RIFF chunks; nothing when the file is not a well-formed RIFF/WAVE with fmt and data.
std::optional<Wave> ParseWave(const QByteArray& b) {
    // The RIFF size field leaves out its own eight-byte header, hence the subtraction. The length
    // check comes first so that the reads after it stay in range.
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE" || Le(b, 4, 4) != b.size() - 8)
        return std::nullopt;
    Wave wave;
    bool haveFormat = false, haveData = false;
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const std::uint32_t size = Le(b, at + 4, 4);
        // A chunk must end inside the file. This holds for every read below, as the "fmt " branch
        // also asks for at least 16 bytes of body.
        if (at + 8 + static_cast<qsizetype>(size) > b.size()) return std::nullopt;
        if (id == "fmt " && size >= 16) {
            wave.format = static_cast<std::uint16_t>(Le(b, at + 8, 2));
            wave.channels = static_cast<std::uint16_t>(Le(b, at + 10, 2));
            wave.rate = Le(b, at + 12, 4);
            wave.bits = static_cast<std::uint16_t>(Le(b, at + 22, 2));
            // The stored byte rate must agree with the other fields: 22050 samples a second, one
            // channel and 16 bits give 44100.
            haveFormat = Le(b, at + 16, 4) == wave.rate * wave.channels * wave.bits / 8;
        } else if (id == "data") {
            wave.data = b.mid(at + 8, size);
            haveData = true;
        }
        // Chunks are padded to an even length, and the size field does not count the padding: a
        // body of 5 bytes advances by 8 + 5 + 1 = 14. Unknown chunks are skipped the same way.
        at += 8 + size + (size & 1);
    }
    if (!haveFormat || !haveData) return std::nullopt;
    return wave;
}

TEST(Resources, SlideSoundsAreShortDistinctPcmWaves) {
    std::vector<QByteArray> seen;
    for (int id : SlideSoundIds) {
        SCOPED_TRACE(id);
        QFile file(ResourcePath(id, QStringLiteral("WAVE")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto wave = ParseWave(file.readAll());
        ASSERT_TRUE(wave.has_value());
        EXPECT_EQ(wave->format, 1);
        EXPECT_EQ(wave->channels, 1);
        EXPECT_EQ(wave->bits, 16);
        EXPECT_TRUE(wave->rate == 22050 || wave->rate == 44100) << wave->rate;
        // Two bytes a sample, which holds for the mono 16-bit format checked above.
        const qsizetype samples = wave->data.size() / 2;
        const double seconds = static_cast<double>(samples) / wave->rate;
        EXPECT_GE(seconds, 0.2);
        EXPECT_LE(seconds, 1.2);
        // Audible: a clear peak and real energy, not silence with a click.
        int peak = 0;
        double energy = 0;
        for (qsizetype i = 0; i < samples; ++i) {
            std::int16_t s;
            // Copied rather than cast, as a byte array promises no alignment for 16-bit reads.
            std::memcpy(&s, wave->data.constData() + 2 * i, 2);
            // Widened before abs, because the positive of -32768 does not fit in 16 bits.
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            energy += static_cast<double>(s) * s;
        }
        EXPECT_GT(peak, 16000);
        // The root mean square catches what the peak misses: a single sample of 16001 in an
        // otherwise silent second at 22050 Hz gives only about 108.
        EXPECT_GT(std::sqrt(energy / samples), 1000.0);
        // Compared with all earlier sounds, so a copy is found wherever it stands in the list.
        for (const QByteArray& other : seen) EXPECT_NE(wave->data, other);
        seen.push_back(wave->data);
    }
}

TEST(Resources, StartPictureIsALegibleJpegOnWhite) {
    QImageReader reader(ResourcePath(StartPictureId, QLatin1String(StartPictureType)));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(StartPictureWidth, StartPictureHeight));
    int white = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // JPEG is lossy, so near-white counts as white. All three channels must be high, which
            // keeps a bright tint out.
            white += qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245;
            dark += qGray(c) < 90;
        }
    const double total = image.width() * image.height();
    EXPECT_GT(white / total, 0.7);  // the ground
    EXPECT_GT(dark / total, 0.03);  // the name in solid dark letters
}

// The demo pictures sit next to the test folder in the build tree; each name tells its size.
TEST(Resources, DemoPicturesCoverSizesShapesAndFormats) {
    const QDir demo(QCoreApplication::applicationDirPath() + QStringLiteral("/../demo"));
    const QStringList files = demo.entryList(QDir::Files);
    // A missing folder gives an empty list, and the loop below would then check nothing.
    ASSERT_GE(files.size(), 6) << demo.absolutePath().toStdString();
    // A name ending in "-640x480.png" yields 640, 480 and "png".
    const QRegularExpression name(QStringLiteral("-(\\d+)x(\\d+)\\.(\\w+)$"));
    bool large = false, small = false, portrait = false;
    QStringList formats;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const auto match = name.match(file);
        ASSERT_TRUE(match.hasMatch());
        const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
        QFile content(demo.filePath(file));
        ASSERT_TRUE(content.open(QIODevice::ReadOnly));
        const QString suffix = match.captured(3);
        // Told by content alone: a device has no file name to guess from.
        EXPECT_EQ(QString::fromLatin1(QImageReader::imageFormat(&content)),
                  suffix == QLatin1String("jpg") ? QStringLiteral("jpeg") : suffix);
        const QImage image = QImageReader(&content).read();
        // Ends the test on a mismatch, so the pixel reads below work on a picture of the known
        // size.
        ASSERT_EQ(image.size(), size);
        formats << suffix;
        // The flags gather over all files, and one picture may set several. Both sides must exceed
        // the limit: 1920 x 1080 itself is not large.
        large |= size.width() > 1920 && size.height() > 1080;
        small |= size.width() < 400 && size.height() < 300;
        portrait |= size.height() > size.width();
        if (suffix == QLatin1String("gif")) {
            // The whole frame decodes: sky at the top, green hills at the very bottom.
            const QRgb sky = image.pixel(5, 5), hill = image.pixel(5, image.height() - 3);
            EXPECT_GT(qBlue(sky), qRed(sky));
            EXPECT_GT(qGreen(hill), qRed(hill));
            EXPECT_GT(qGreen(hill), qBlue(hill));
        }
    }
    EXPECT_TRUE(large);
    EXPECT_TRUE(small);
    EXPECT_TRUE(portrait);
    for (const char* f : {"jpg", "png", "bmp", "gif"}) EXPECT_TRUE(formats.contains(QLatin1String(f))) << f;
}

}  // namespace
}  // namespace vantrel
