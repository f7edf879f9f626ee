#include "loader_fixture.h"

#include "support/oriented_pictures.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::LoaderFixture;

// A camera photo stored on its side (Exif orientation 6) in a slide show record that turns it a
// quarter more: the record's turn is the user's, on top of the upright picture.
TEST(OrientedShow, ARecordsQuarterTurnTurnsTheUprightPicture) {
    LoaderFixture f;
    f.settings.LoadPicsToMem = 2;
    const QImage upright = test::QuadrantPicture({24, 16});
    const QString path = f.Path("camera.jpg");
    ASSERT_TRUE(test::WriteBytes(path, test::JpegWithOrientation(test::StoredForOrientation(upright, 6), 6)));

    ASSERT_TRUE(f.loader.LoadPictureList({QString::fromLocal8Bit(path.toLocal8Bit() + "@1@0@0@0@0@0@0@0@@7@")}, true));
    ASSERT_EQ(f.show.Pictures().Count(), 1);
    CPictureItem& item = f.show.Pictures().At(0);
    ASSERT_EQ(item.inMemory, 1);
    EXPECT_EQ(item.image.GetSize(), QSize(16, 24));
    EXPECT_EQ(QSize(int(item.image.width), int(item.image.height)), QSize(16, 24));

    QImage drawn(16, 24, QImage::Format_RGB32);
    QPainter painter(&drawn);
    item.image.Draw(painter, 0, 0, 16, 24);
    painter.end();
    // The upright picture a quarter turn clockwise is what the check expects upright: turn it back.
    test::ExpectUprightQuadrants(drawn.transformed(QTransform().rotate(-90)), 40, "turned once");
}

}  // namespace
}  // namespace vantrel
