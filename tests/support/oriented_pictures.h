/*
 * Makes pictures whose pixels are stored turned or mirrored, with the tag that tells a reader how
 * to set them upright, and checks the result. The usual path is QuadrantPicture, then
 * StoredForOrientation, then one of the WithOrientation functions with the same orientation value,
 * and at the end ExpectUprightQuadrants on what was drawn. JPEG and PNG get a hand-made Exif block
 * inserted into a file that Qt encoded, while TIFF leaves the tag to Qt's writer. QuadrantColours
 * ties both ends together: its order is the one used for painting and for checking.
 */
#pragma once

// Pictures with a stored orientation, made in memory, and what they must show upright.

#include "image/picture_image.h"
#include "support/fixtures.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vantrel::test {

// Four flat quadrants, top-left to bottom-right: every turn and mirror of it is told apart.
inline constexpr std::array<QRgb, 4> QuadrantColours = {0xffe01010, 0xff10c010, 0xff1010e0, 0xffe0e010};

// The right and lower quadrants take the remainder of an odd side, so no pixel is left unpainted:
// a width of 101 splits into 50 and 51.
inline QImage QuadrantPicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2, h = size.height() / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, w, h, QColor(QuadrantColours[0]));
    painter.fillRect(w, 0, size.width() - w, h, QColor(QuadrantColours[1]));
    painter.fillRect(0, h, w, size.height() - h, QColor(QuadrantColours[2]));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(QuadrantColours[3]));
    return image;
}

// The pixels stored for `upright` under Exif orientation 1..8, from the tag's own definition:
// which side of the upright picture the stored first row and the stored first column are.
inline QImage StoredForOrientation(const QImage& upright, int orientation) {
    enum Side { Top, Bottom, Left, Right };
    struct Sides {
        Side row0, column0;
    };
    // Indexed by the orientation itself, which must be 0 to 8; entry 0 repeats entry 1. Each entry
    // pairs one horizontal with one vertical side, so the two switches below set x and y once
    // each.
    constexpr Sides sides[9] = {{Top, Left}, {Top, Left},  {Top, Right},    {Bottom, Right}, {Bottom, Left},
                                {Left, Top}, {Right, Top}, {Right, Bottom}, {Left, Bottom}};
    const Sides s = sides[orientation];
    const int w = upright.width(), h = upright.height();
    // When the first stored row is a left or right side, rows run along the upright height and the
    // sides swap: 40 x 20 upright is stored as 20 x 40.
    const bool across = s.row0 == Left || s.row0 == Right;
    QImage stored(across ? QSize(h, w) : QSize(w, h), QImage::Format_RGB32);
    for (int r = 0; r < stored.height(); ++r) {
        for (int c = 0; c < stored.width(); ++c) {
            int x = 0, y = 0;
            // For orientation 6 (Right, Top) and a 4 x 2 upright picture, stored row 0, column 0
            // reads x = 3, y = 0, the upright top right corner; row 3, column 1 reads x = 0, y =
            // 1, the bottom left one.
            switch (s.row0) {
                case Top: y = r; break;
                case Bottom: y = h - 1 - r; break;
                case Left: x = r; break;
                case Right: x = w - 1 - r; break;
            }
            switch (s.column0) {
                case Top: y = c; break;
                case Bottom: y = h - 1 - c; break;
                case Left: x = c; break;
                case Right: x = w - 1 - c; break;
            }
            stored.setPixel(c, r, upright.pixel(x, y));
        }
    }
    return stored;
}

// A TIFF structure with one directory holding only the Orientation tag.
inline QByteArray ExifOrientationBlock(int orientation, bool bigEndian) {
    QByteArray out;
    const auto put16 = [&](std::uint16_t v) {
        out.append(char(bigEndian ? v >> 8 : v & 0xFF));
        out.append(char(bigEndian ? v & 0xFF : v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        if (bigEndian) {
            put16(std::uint16_t(v >> 16));
            put16(std::uint16_t(v));
        } else {
            put16(std::uint16_t(v));
            put16(std::uint16_t(v >> 16));
        }
    };
    out.append(bigEndian ? "MM" : "II");
    put16(42);
    // Offset of the directory, which follows this header directly.
    put32(8);
    put16(1);
    put16(0x0112);
    put16(3);
    put32(1);
    // A 16-bit value sits in the first two bytes of the four-byte value field in both byte orders;
    // the zero after it fills the field.
    put16(std::uint16_t(orientation));
    put16(0);
    put32(0);
    return out;
}

// A negative quality leaves the writer's default. A failed write is reported under the format's
// name, and the bytes written so far are returned.
inline QByteArray EncodedWith(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// Puts the Exif segment right after the two-byte start marker. Its length field counts itself but
// not the segment marker: 6 + 26 bytes of body give 34, stored as 00 22.
inline QByteArray JpegWithOrientation(const QImage& stored, int orientation) {
    const QByteArray jpeg = EncodedWith(stored, "jpeg", 100);
    const QByteArray body = QByteArray("Exif\0\0", 6) + ExifOrientationBlock(orientation, true);
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char((body.size() + 2) >> 8));
    app1.append(char((body.size() + 2) & 0xFF));
    return jpeg.left(2) + app1 + body + jpeg.mid(2);
}

// The CRC that PNG chunks carry, worked out bit by bit; empty input gives 0.
inline std::uint32_t Crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast keeps a byte of 0x80 or more from being sign-extended into the upper bits of
        // the sum.
        crc ^= static_cast<std::uint8_t>(byte);
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

inline QByteArray BigEndian32(std::uint32_t v) {
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xFF));
    return out;
}

// The eXIf chunk right after the header chunk.
inline QByteArray PngWithOrientation(const QImage& stored, int orientation) {
    const QByteArray png = EncodedWith(stored, "png");
    const QByteArray typeAndData = QByteArray("eXIf") + ExifOrientationBlock(orientation, false);
    // The length counts the data without the four-letter type, here 30 - 4 = 26, whereas the CRC
    // covers both.
    const QByteArray chunk =
        BigEndian32(std::uint32_t(typeAndData.size() - 4)) + typeAndData + BigEndian32(Crc32(typeAndData));
    // The 8-byte signature and the whole IHDR chunk: length, type, 13 bytes of data and CRC. IHDR
    // has to stay the first chunk.
    constexpr int afterHeader = 8 + 25;
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}

// Qt's TIFF writer stores its transformation as the Orientation tag.
inline QByteArray TiffWithOrientation(const QImage& stored, int orientation) {
    using T = QImageIOHandler::Transformation;
    // Indexed by the Exif value, 0 to 8. Each entry is what a reader must apply to the stored
    // pixels, so 6 is a quarter turn clockwise.
    constexpr T byExif[9] = {T::TransformationNone,     T::TransformationNone,
                             T::TransformationMirror,   T::TransformationRotate180,
                             T::TransformationFlip,     T::TransformationFlipAndRotate90,
                             T::TransformationRotate90, T::TransformationMirrorAndRotate90,
                             T::TransformationRotate270};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(byExif[orientation]);
    EXPECT_TRUE(writer.write(stored));
    return bytes;
}

// Compares the middle of each quadrant of `drawn` with the colours of the upright picture.
inline void ExpectUprightQuadrants(const QImage& drawn, int tolerance, const char* what) {
    const int w = drawn.width(), h = drawn.height();
    // Sampling far from the borders keeps blur from scaling or lossy coding out of the comparison;
    // in 100 x 60 the points are (25, 15), (75, 15), (25, 45) and (75, 45).
    const QPoint centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int q = 0; q < 4; ++q) {
        const QRgb actual = drawn.pixel(centres[q]);
        const QRgb expected = QuadrantColours[q];
        EXPECT_TRUE(std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
                    std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
                    std::abs(qBlue(actual) - qBlue(expected)) <= tolerance)
            << what << ": quadrant " << q << " is #" << std::hex << actual << ", not #" << expected;
    }
}

// The picture drawn filling a white canvas of `size`.
inline QImage DrawnFilling(CPictureImage& picture, QSize size) {
    QImage canvas(size, QImage::Format_RGB32);
    // White differs from each quadrant colour by 239 in at least one channel, so a part left
    // undrawn shows up in the check.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    picture.Draw(painter, 0, 0, size.width(), size.height());
    return canvas;
}

// A test that writes its pictures into a folder of its own.
class PictureFileTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    // Deleted with the fixture, which gtest makes anew for each test, so a path from Write is good
    // only within its test.
    QTemporaryDir dir;
};

}  // namespace vantrel::test
