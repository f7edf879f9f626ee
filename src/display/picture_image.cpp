/*
 * Keeps a picture as its still encoded bytes and turns them into pixels at each draw. Loading
 * reads the whole source, asks the image reader for the size and stores bytes and size together;
 * turns are only counted. Drawing then decodes, rotates by that count and scales into the target
 * rectangle.
 */
#include "display/picture_image.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

namespace vantrel {

// First cut: raster formats through QImageReader, decoded at draw time. Replaced by the full
// decoder set (metafiles, Exif metadata, scaled decode and raster cache).
struct CPictureImage::Decoded {
    QByteArray bytes;
    QSize natural;
    int turns = 0;
};

CPictureImage::CPictureImage() = default;
CPictureImage::~CPictureImage() { Free(); }

void CPictureImage::Free() {
    decoded.reset();
    height = width = metadataSize = 0;
}

namespace {
// Returns null unless the reader recognises the data and reports a valid size. The size is read
// before the bytes are moved out, because the buffer reads from that same array.
std::unique_ptr<CPictureImage::Decoded> Decode(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) return nullptr;
    auto result = std::make_unique<CPictureImage::Decoded>();
    result->bytes = std::move(bytes);
    result->natural = size;
    return result;
}
}  // namespace

bool CPictureImage::LoadFromFile(const QString& path) {
    Free();
    sourcePath = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    decoded = Decode(file.readAll());
    if (!decoded) return false;
    width = static_cast<std::uint32_t>(decoded->natural.width());
    height = static_cast<std::uint32_t>(decoded->natural.height());
    return true;
}

bool CPictureImage::LoadFromStream(QIODevice& stream) {
    Free();
    sourcePath.clear();
    decoded = Decode(stream.readAll());
    if (!decoded) return false;
    width = static_cast<std::uint32_t>(decoded->natural.width());
    height = static_cast<std::uint32_t>(decoded->natural.height());
    return true;
}

bool CPictureImage::LoadFromResource(int id, const QString& type) {
    QFile resource(QStringLiteral(":/%1/%2").arg(type).arg(id));
    if (!resource.open(QIODevice::ReadOnly)) return false;
    return LoadFromStream(resource);
}

// Turns add up modulo 4 and no pixel is touched here: 3 turns and a type of value 2 give 5 % 4 =
// 1.
void CPictureImage::RotateFlip(RotateFlipType type) {
    if (decoded) decoded->turns = (decoded->turns + static_cast<int>(type)) % 4;
}

// An odd count of quarter turns swaps the sides: 800 x 600 with 1 turn gives 600 x 800, with 2
// turns 800 x 600 again.
QSize CPictureImage::GetSize() const {
    if (!decoded) return {0, 0};
    return decoded->turns % 2 ? decoded->natural.transposed() : decoded->natural;
}

bool CPictureImage::Draw(QPainter& painter, int left, int top, int right, int bottom) {
    // Four zero edges stand for the turned natural size at the origin.
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        const QSize size = GetSize();
        right = size.width();
        bottom = size.height();
    }
    if (!decoded) return true;
    QImage image = QImage::fromData(decoded->bytes);
    if (decoded->turns) image = image.transformed(QTransform().rotate(90 * decoded->turns));
    painter.drawImage(QRect(left, top, right - left, bottom - top), image);
    return true;
}

}  // namespace vantrel
