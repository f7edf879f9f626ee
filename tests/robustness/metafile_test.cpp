// Metafiles whose headers lie: the readers run contained, and what we can correct is corrected.
#include "image/picture_image.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace vantrel {
namespace {

void Put16(QByteArray& out, std::uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void Put32(QByteArray& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A standard metafile filling 60 x 40 units with red, its header's largest-record field as given.
QByteArray RedWmf(std::uint32_t maxRecordWords) {
    QByteArray records;
    const auto record = [&](std::uint16_t function, std::initializer_list<int> params) {
        Put32(records, std::uint32_t(3 + params.size()));
        Put16(records, function);
        for (int p : params) Put16(records, std::uint32_t(p));
    };
    record(0x020B, {0, 0});             // window origin
    record(0x020C, {40, 60});           // window extent
    record(0x02FC, {0, 0x00FF, 0, 0});  // solid red brush
    record(0x012D, {0});                // select it
    record(0x041B, {40, 60, 0, 0});     // rectangle
    record(0x0000, {});                 // end
    QByteArray out;
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, 9 + std::uint32_t(records.size() / 2));
    Put16(out, 1);
    Put32(out, maxRecordWords);
    Put16(out, 0);
    return out + records;
}

QColor DrawnCentre(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer stream(&copy);
    stream.open(QIODevice::ReadOnly);
    CPictureImage image;
    if (!image.LoadFromStream(stream)) return QColor();
    QImage raster(30, 20, QImage::Format_RGB32);
    raster.fill(Qt::blue);
    QPainter painter(&raster);
    image.Draw(painter, 0, 0, 30, 20);
    return raster.pixelColor(15, 10);
}

// A largest-record field of gigabytes made the reader ask for that much memory, and the picture
// was lost (or the program's memory with it).
TEST(LyingMetafile, WrongLargestRecordStillShowsThePicture) {
    EXPECT_EQ(DrawnCentre(RedWmf(7)), QColor(Qt::red));
    for (const std::uint32_t lie : {0x73000007u, 0xFFFFFFFFu, 0u, 3u})
        EXPECT_EQ(DrawnCentre(RedWmf(lie)), QColor(Qt::red)) << std::hex << lie;
}

}  // namespace
}  // namespace vantrel
