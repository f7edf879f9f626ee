/*
 * Checks that pictures stored turned or mirrored come out upright, both drawn through
 * CPictureImage and loaded into COLEPicture, and that they stay as stored when the switch is off.
 * Each file is made from pixels already laid out for its orientation plus the number that undoes
 * it. Exif blocks that can't be read must give 1, which means upright.
 */
#include "display/decoders/orientation.h"
#include "display/decoders/exif_metadata.h"
#include "display/ole_picture.h"
#include "image/picture_image.h"

#include "support/fixtures.h"
#include "support/modern_pictures.h"
#include "support/oriented_pictures.h"
#include "support/test_platform.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace vantrel {
namespace {

using test::QuadrantPicture;
using test::StoredForOrientation;

constexpr QSize Upright(24, 16);

struct OrientedFormat {
    const char* name;
    // Takes pixels already turned by StoredForOrientation and the number to record; the test
    // relies on it not turning them again.
    std::function<QByteArray(const QImage&, int)> make;
    int tolerance;
};

const OrientedFormat Formats[] = {
    {"jpeg", test::JpegWithOrientation, 40},
    {"png", test::PngWithOrientation, 0},
    {"tiff", test::TiffWithOrientation, 0},
    {"webp", test::WebPWithOrientation, 4},
};

class OrientationTest : public test::PictureFileTest {
protected:
    // The switch is shared by all pictures. TearDown also runs after a failed ASSERT, so the next
    // test starts with it on.
    void TearDown() override { SetStoredOrientationApplied(true); }
};

TEST_F(OrientationTest, EveryStoredOrientationShowsUprightAtNaturalAndFittedSize) {
    const QImage upright = QuadrantPicture(Upright);
    for (const OrientedFormat& format : Formats) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const std::string what = std::string(format.name) + " orientation " + std::to_string(orientation);
            SCOPED_TRACE(what);
            const QByteArray bytes = format.make(StoredForOrientation(upright, orientation), orientation);
            // Makes sure the file carries its number; otherwise a failure below could come from
            // the encoder, not the loading.
            ASSERT_EQ(StoredOrientation(bytes, DetectPictureFormat(bytes)), orientation);
            CPictureImage picture;
            ASSERT_TRUE(picture.LoadFromFile(Write(QString::fromLatin1(format.name), bytes)));
            // Orientations 5 to 8 are stored as 16 x 24, so both sizes must be swapped back.
            EXPECT_EQ(QSize(int(picture.width), int(picture.height)), Upright);
            EXPECT_EQ(picture.GetSize(), Upright);
            test::ExpectUprightQuadrants(test::DrawnFilling(picture, Upright), format.tolerance, what.c_str());
            test::ExpectUprightQuadrants(test::DrawnFilling(picture, Upright / 2), format.tolerance + 8, what.c_str());

            // The bitmap saved and the wallpaper come upright too.
            test::TestPlatform services;
            COLEPicture saved(services.prompts, nullptr);
            ASSERT_TRUE(saved.LoadFromBuffer(bytes));
            EXPECT_EQ(QSize(saved.pixelWidth, saved.pixelHeight), Upright);
            test::ExpectUprightQuadrants(saved.picture, format.tolerance, what.c_str());
        }
    }
}

TEST_F(OrientationTest, SwitchedOffThePicturesShowAsStored) {
    SetStoredOrientationApplied(false);
    const QImage stored = StoredForOrientation(QuadrantPicture(Upright), 6);
    CPictureImage picture;
    ASSERT_TRUE(picture.LoadFromFile(Write("six.jpg", test::JpegWithOrientation(stored, 6))));
    EXPECT_EQ(picture.GetSize(), stored.size());
    const QImage drawn = test::DrawnFilling(picture, stored.size());
    // One point inside each quadrant of the 16 x 24 stored picture. Only red is compared, and 40
    // leaves room for JPEG loss.
    for (const QPoint at : {QPoint(4, 4), QPoint(12, 4), QPoint(4, 20), QPoint(12, 20)})
        EXPECT_LE(std::abs(qRed(drawn.pixel(at)) - qRed(stored.pixel(at))), 40) << at.x() << "," << at.y();
}

TEST(StoredOrientation, BrokenBlocksReadAsUpright) {
    const QByteArray good = test::ExifOrientationBlock(6, false);
    ASSERT_EQ(ExifBlockOrientation(good), 6);
    // The changed bytes count from the TIFF header: directory offset at 4, entry count at 8, first
    // tag at 10, its type at 12.
    QByteArray farDirectory = good;
    farDirectory[4] = char(0x7f);  // the directory lies past the end
    QByteArray manyEntries = good;
    manyEntries[8] = char(0xff);   // more entries than bytes
    manyEntries[10] = char(0x13);  // and the first is another tag
    QByteArray notShort = good;
    notShort[12] = char(4);  // LONG
    QByteArray outOfRange = test::ExifOrientationBlock(9, true);
    // The first entry covers bytes 10 to 21, so 20 bytes cut off its end. Orientation 9 is one
    // above the highest value.
    for (const QByteArray& block : {good.left(20), farDirectory, manyEntries, notShort, outOfRange, QByteArray()})
        EXPECT_EQ(ExifBlockOrientation(block), 1) << block.toHex().toStdString();
    // A segment length past the end of a JPEG stops the walk.
    EXPECT_EQ(StoredOrientation(QByteArray("\xff\xd8\xff\xe1\xff\xff", 6), PictureFormat::Jpeg), 1);
}

}  // namespace
}  // namespace vantrel
