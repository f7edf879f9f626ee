// A folder of files that only look like pictures: empty, cut short, garbled, a decompression bomb,
// a text and a folder under picture names. Loading it in every memory mode and stepping through
// it must show the background for every one of them, and the one sound picture as a picture.
#include "loader_harness.h"
#include "persistence/color_ref.h"
#include "support/fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>

namespace vantrel {
namespace {

const QColor Background = Qt::blue;
const QColor Stale = Qt::magenta;  // what the window showed before

void Put16(QByteArray& out, std::uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void Put32(QByteArray& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutBig32(QByteArray& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out += char((v >> shift) & 0xFF);
}

QByteArray Noise(int size, std::uint32_t seed) {
    QByteArray bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 23);
    }
    return bytes;
}

QByteArray Encoded(const char* format) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

std::uint32_t Crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A GIF of one colour; Qt reads GIF but cannot write it. A clear code before every pixel keeps
// the LZW codes 3 bits wide.
QByteArray SolidGif(int width, int height) {
    QByteArray out("GIF89a");
    Put16(out, std::uint32_t(width));
    Put16(out, std::uint32_t(height));
    out += QByteArray("\x80\x00\x00\xff\x00\x00\x00\x00\xff", 9);  // two colours: red, blue
    out += ',';
    for (int v : {0, 0, width, height}) Put16(out, std::uint32_t(v));
    out += '\0';
    QByteArray data;
    std::uint32_t bits = 0;
    int count = 0;
    const auto code = [&](std::uint32_t value) {
        bits |= value << count;
        count += 3;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    code(4);
    for (int i = 0; i < width * height; ++i) {
        code(4);
        code(0);
    }
    code(5);
    if (count > 0) data += char(bits & 0xFF);
    out += '\x02';
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += QByteArray("\0;", 2);
    return out;
}

// A PNG whose header says 30000 x 30000 pixels, with a few bytes of data.
QByteArray BombPng() {
    const auto chunk = [](const char* kind, const QByteArray& body) {
        QByteArray out;
        PutBig32(out, std::uint32_t(body.size()));
        const QByteArray typed = QByteArray(kind) + body;
        out += typed;
        PutBig32(out, Crc32(typed));
        return out;
    };
    QByteArray header;
    PutBig32(header, 30000);
    PutBig32(header, 30000);
    header += QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
}

// An enhanced metafile header of 88 bytes followed by `records` (sizes must fit).
QByteArray Emf(const QByteArray& records) {
    QByteArray out;
    Put32(out, 1);
    Put32(out, 88);
    for (std::int32_t v : {0, 0, 63, 47, 0, 0, 1693, 1270}) Put32(out, std::uint32_t(v));
    Put32(out, 0x464D4520u);
    Put32(out, 0x10000);
    Put32(out, std::uint32_t(88 + records.size()));
    Put32(out, 3);
    Put16(out, 1);
    Put16(out, 0);
    for (std::int32_t v : {0, 0, 0, 1920, 1080, 508, 286}) Put32(out, std::uint32_t(v));
    return out + records;
}

// Records of random types whose sizes fit the bytes, so the converter gets to read them.
QByteArray NoiseRecords(int count, std::uint32_t seed) {
    QByteArray records;
    for (int i = 0; i < count; ++i) {
        const QByteArray body = Noise(4 * (1 + i % 7), seed + i);
        Put32(records, 2 + std::uint32_t(i * 7) % 120);
        Put32(records, std::uint32_t(8 + body.size()));
        records += body;
    }
    Put32(records, 14);
    Put32(records, 20);
    for (int i = 0; i < 3; ++i) Put32(records, 0);
    return records;
}

// A standard metafile header with records of random functions.
QByteArray NoiseWmf(std::uint32_t seed) {
    QByteArray records;
    for (int i = 0; i < 24; ++i) {
        const QByteArray params = Noise(2 * (i % 5), seed + i);
        Put32(records, std::uint32_t(3 + params.size() / 2));
        Put16(records, 0x0200 + std::uint32_t(i * 37) % 0x500);
        records += params;
    }
    Put32(records, 3);
    Put16(records, 0);
    QByteArray out;
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, 9 + std::uint32_t(records.size() / 2));
    Put16(out, 1);
    Put32(out, 8);
    Put16(out, 0);
    return out + records;
}

class HostileFolderTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QByteArray png = Encoded("png"), jpeg = Encoded("jpeg"), gif = SolidGif(64, 48), bmp = Encoded("bmp"),
                         ico = Encoded("ico"), tiff = Encoded("tiff");
        for (const QByteArray* sound : {&png, &jpeg, &gif, &bmp, &ico, &tiff}) ASSERT_FALSE(sound->isEmpty());
        const struct {
            const char* name;
            QByteArray bytes;
        } files[] = {
            {"empty.bmp", {}},
            {"empty.jpg", {}},
            {"empty.jpeg", {}},
            {"empty.gif", {}},
            {"empty.png", {}},
            {"empty.ico", {}},
            {"empty.tif", {}},
            {"empty.wmf", {}},
            {"empty.emf", {}},
            {"empty.exif", {}},
            {"cut.png", png.left(png.size() / 2)},
            {"cut.jpg", jpeg.left(jpeg.size() / 2)},
            {"cut.gif", gif.left(gif.size() / 2)},
            {"cut.bmp", bmp.left(bmp.size() / 2)},
            {"cut.ico", ico.left(ico.size() / 2)},
            {"cut.tif", tiff.left(tiff.size() / 2)},
            {"cut.emf", Emf(NoiseRecords(6, 7)).left(120)},
            {"cut.wmf", NoiseWmf(3).left(40)},
            {"garbled.png", png.left(33) + Noise(4000, 1)},
            {"garbled.jpg", jpeg.left(20) + Noise(4000, 2)},
            {"garbled.gif", gif.left(13) + Noise(4000, 3)},
            {"garbled.bmp", bmp.left(54) + Noise(200, 4)},
            {"garbled.tif", QByteArray("II*\0", 4) + Noise(4000, 5)},
            {"garbled.ico", ico.left(6) + Noise(400, 6)},
            {"garbled.emf", Emf(NoiseRecords(40, 8))},
            {"garbled.wmf", NoiseWmf(9)},
            {"garbled.exif", jpeg.left(2) +
                                 QByteArray("\xFF\xE1\x00\x40"
                                            "Exif\0\0",
                                            10) +
                                 Noise(200, 10)},
            {"bomb.png", BombPng()},
            {"text.jpg", "This is not a picture.\n"},
            {"noise.gif", Noise(3000, 11)},
        };
        for (const auto& file : files) {
            ASSERT_TRUE(test::WriteBytes(dir.filePath(QLatin1String(file.name)), file.bytes)) << file.name;
            broken << QLatin1String(file.name);
        }
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
        ASSERT_TRUE(test::WritePicture(dir.filePath(QStringLiteral("sound.png")), 64, 48, Qt::red));

        harness.settings.BkColor = ToColorRef(Background);
        harness.settings.ShowLoadingText = 0;
        harness.settings.StretchPics = 0;  // natural size: the pixels as decoded, none blended
        harness.settings.LoadPicsToMem = GetParam();
        // Each paint waits for its picture's raster, however long the decode takes (the paints
        // come back to back, but not as a burst of keys that would wait for none).
        harness.painter.Cache().graceMs = 600000;
        harness.painter.Cache().burstMs = 0;
    }

    // One paint of the window at the current position, over what it showed before.
    const QImage& Paint() {
        canvas.fill(Stale);
        QPainter painter(&canvas);
        PaintFrame frame;  // as the window paints: with the erase
        frame.client = frame.clientRect = {0, 0, canvas.width(), canvas.height()};
        harness.painter.OnPaint(painter, frame);
        return canvas;
    }

    static bool AllBackground(const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != Background) return false;
        return true;
    }

    QTemporaryDir dir;
    QStringList broken;
    test::LoaderHarness harness;
    QImage canvas{160, 120, QImage::Format_RGB32};
};

TEST_P(HostileFolderTest, StepsThroughShowingTheBackgroundForWhatCannotBeShown) {
    ASSERT_TRUE(harness.loader.LoadPictureList({dir.path()}, false));
    CSlideShow& show = harness.show;
    QStringList listed;
    for (int i = 0; i < show.Pictures().Count(); ++i) listed << show.Pictures().At(i).name;
    listed.sort();
    QStringList expected = broken;
    expected << QStringLiteral("sound.png");
    expected.sort();
    ASSERT_EQ(listed, expected) << "every file with a wanted extension is listed, the folder is not";

    // Files cut short or garbled after a sound header show what they hold; the rest of the
    // picture must be black (what is missing reads as zeros), never what memory held before.
    const std::map<QString, std::set<QRgb>> partial = {
        {QStringLiteral("cut.bmp"), {QColor(Qt::red).rgb(), QColor(Qt::black).rgb(), Background.rgb()}},
        {QStringLiteral("cut.gif"), {QColor(Qt::red).rgb(), QColor(Qt::black).rgb(), Background.rgb()}},
        {QStringLiteral("garbled.bmp"), {}},  // its pixels are the noise itself
    };

    // Twice round, so mode 1's preloads and mode 2's held pictures are painted again; a picture
    // looks the same each time.
    show.SetCurrent(0);
    std::map<QString, QImage> seen;
    int sound = 0;
    for (int step = 0; step < 2 * show.Pictures().Count(); ++step) {
        const QString name = show.Pictures().At(show.PictureIndex()).name;
        const QImage painted = Paint().copy();
        const auto [first, isFirst] = seen.emplace(name, painted);
        if (!isFirst) {
            EXPECT_EQ(painted, first->second) << name.toStdString();
        }
        if (name == QLatin1String("sound.png")) {
            EXPECT_EQ(painted.pixelColor(80, 60), QColor(Qt::red));
            ++sound;
        } else if (const auto allowed = partial.find(name); allowed != partial.end()) {
            for (int y = 0; y < painted.height(); ++y)
                for (int x = 0; x < painted.width(); ++x) {
                    const QRgb pixel = painted.pixel(x, y);
                    ASSERT_NE(QColor(pixel), Stale) << name.toStdString();
                    if (!allowed->second.empty()) {
                        ASSERT_TRUE(allowed->second.count(pixel)) << name.toStdString() << " at " << x << "," << y;
                    }
                }
        } else {
            EXPECT_TRUE(AllBackground(painted)) << name.toStdString();
        }
        ASSERT_TRUE(show.StepForward());
    }
    EXPECT_EQ(sound, 2);
}

INSTANTIATE_TEST_SUITE_P(MemoryModes, HostileFolderTest, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace vantrel
