#include "display/decoders/raster_decoder.h"

#include "display/decoders/bmp_completion.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace vantrel {

namespace {

// A read-only device over bytes that stay owned by the caller (no copy).
class ByteReader {
public:
    ByteReader(const QByteArray& bytes, const QByteArray& format) {
        buffer.setData(bytes);  // implicitly shared, not copied
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(format);
        reader.setDecideFormatFromContent(false);
        reader.setAutoTransform(false);  // the stored pixels as they are; turns are the user's
    }
    QImageReader& operator*() { return reader; }
    QImageReader* operator->() { return &reader; }

private:
    QBuffer buffer;
    QImageReader reader;
};

}  // namespace

QSize RasterDecoder::ReadSize(const QByteArray& bytes) const {
    ByteReader reader(bytes, qtFormat);
    if (!reader->canRead()) return {};
    const QSize size = reader->size();
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

QImage RasterDecoder::Render(const QByteArray& bytes, QSize natural, QSize target) const {
    const QSize wanted(std::clamp(target.width(), 1, natural.width()),
                       std::clamp(target.height(), 1, natural.height()));
    // A cut-off bitmap's missing rows read as black, not as stale memory.
    ByteReader reader(qtFormat == "bmp" ? CompleteCutBmp(bytes) : bytes, qtFormat);
    if (wanted != natural) reader->setScaledSize(wanted);
    QImage image;
    if (!reader->read(&image)) return {};
    return image;
}

}  // namespace vantrel
