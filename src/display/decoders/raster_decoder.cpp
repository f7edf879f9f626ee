#include "display/decoders/raster_decoder.h"

#include "display/decoders/area_reducer.h"
#include "display/decoders/bmp_completion.h"
#include "display/decoders/render_limits.h"
#include "platform/memory_status.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

namespace vantrel {

namespace {

// Target rows reduced per band when the source is converted to 32-bit pixels on the way.
constexpr int kConvertBandRows = 32;

// Qt's readers refuse any raster over one limit for the whole process (128 MB unless set), far
// below what a large lossless picture takes. Every read of ours checks the picture's own need
// against the memory available first (DecodeMemoryBudget); the process-wide limit, set once before
// the first reader is made, is the machine's physical memory, so that still no reader of any kind
// allocates beyond what the machine has.
void RaiseReaderLimitOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const quint64 total = ProcMemoryStatus().Query().totalPhys;
        const quint64 mb = total ? total >> 20 : 4096;
        QImageReader::setAllocationLimit(static_cast<int>(std::clamp<quint64>(mb, 128, INT_MAX)));
    });
}

// A read-only device over bytes that stay owned by the caller (no copy).
class ByteReader {
public:
    ByteReader(const QByteArray& bytes, const QByteArray& format) {
        RaiseReaderLimitOnce();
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

// The bytes of the raster Qt's reader makes for the whole picture; readers that do not tell their
// raster's format before reading are counted at 8 bytes a pixel, the widest they make.
qint64 FullRasterBytes(QSize size, QImage::Format format) {
    const qint64 bits = format == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(format).bitsPerPixel();
    return (qint64(size.width()) * std::max<qint64>(bits, 1) + 31) / 32 * 4 * size.height();
}

// What the decode of a whole picture of `size` to a raster of `wanted` takes at its peak.
qint64 DecodeBytes(QSize size, QImage::Format format, QSize wanted) {
    const qint64 reduced = wanted == size ? 0 : qint64(wanted.width()) * wanted.height() * 4;
    return FullRasterBytes(size, format) + reduced;
}

// The format a reduction writes: premultiplied where there is alpha, so that averaging weights each
// colour by how much of it shows.
QImage::Format ReducedFormat(const QImage& source) {
    return source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// `source` reduced to `target` by area averaging. Rasters of other formats than 32-bit ones
// (palettes of any depth, grey, 16 bits a channel, unpremultiplied alpha) are converted a band of
// rows at a time, so a picture's colours come through whatever its depth, and the memory taken
// beside the source is the target and one band.
QImage Reduced(const QImage& source, QSize target) {
    const QImage::Format format = ReducedFormat(source);
    QImage out(target, format);
    if (out.isNull()) return {};
    const AreaReducer reducer(source.size(), target);
    std::vector<float> scratch;
    if (source.format() == format) {
        reducer.Reduce(source.constBits(), source.bytesPerLine(), out.bits(), out.bytesPerLine(), 0, target.height(),
                       scratch);
        return out;
    }
    for (int y = 0; y < target.height(); y += kConvertBandRows) {
        const int end = std::min(y + kConvertBandRows, target.height());
        const int top = reducer.FirstSourceRow(y);
        const int rows = reducer.SourceRowsFor(end) - top;
        QImage band(source.constScanLine(top), source.width(), rows, source.bytesPerLine(), source.format());
        if (!source.colorTable().isEmpty()) band.setColorTable(source.colorTable());
        const QImage converted = band.convertToFormat(format);
        if (converted.isNull()) return {};
        reducer.Reduce(converted.constBits(), converted.bytesPerLine(), out.bits(), out.bytesPerLine(), y, end, scratch,
                       top);
    }
    return out;
}

}  // namespace

bool RasterDecoder::ReducesRowByRow(QImage::Format format) const {
    // Qt's PNG reader reduces 8-bit colour and grey pictures row by row as it reads them, so the
    // whole raster is never held (a 25200 x 33300 picture takes a screen's worth, not 3.4 GB); its
    // palette and 16-bit pictures it reads whole.
    return qtFormat == "png" &&
           (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 || format == QImage::Format_Grayscale8);
}

QByteArray RasterDecoder::Readable(const QByteArray& bytes) const {
    return qtFormat == "bmp" ? WithReadableBmpHeader(bytes) : bytes;
}

QSize RasterDecoder::ReadSize(const QByteArray& bytes) const {
    ByteReader reader(Readable(bytes), qtFormat);
    if (!reader->canRead()) return {};
    const QSize size = reader->size();
    if (size.width() <= 0 || size.height() <= 0) return {};
    // A picture that cannot be decoded in the memory there is counts as none.
    if (!ReducesRowByRow(reader->imageFormat()) && FullRasterBytes(size, reader->imageFormat()) > DecodeMemoryBudget())
        return {};
    return size;
}

QImage RasterDecoder::Render(const QByteArray& bytes, QSize natural, QSize target) const {
    QSize wanted(std::clamp(target.width(), 1, natural.width()), std::clamp(target.height(), 1, natural.height()));
    // A cut-off bitmap's missing rows read as black, not as stale memory.
    const QByteArray readable = Readable(bytes);
    ByteReader reader(qtFormat == "bmp" ? CompleteCutBmp(readable) : readable, qtFormat);
    // Qt's readers other than PNG's row-by-row one decode whole pictures only (their scaled reads
    // scale the whole raster after decoding it, and drop the palette of 1-bit ones), so the whole
    // raster is read, when the memory there is has room for it, and the reduction is ours.
    const QImage::Format format = reader->imageFormat();
    const bool rowByRow = wanted != reader->size() && ReducesRowByRow(format);
    const qint64 need =
        rowByRow ? qint64(wanted.width()) * wanted.height() * 4 : DecodeBytes(reader->size(), format, wanted);
    if (need > DecodeMemoryBudget()) return {};
    if (rowByRow) reader->setScaledSize(wanted);
    QImage image;
    if (!reader->read(&image)) return {};
    wanted = wanted.boundedTo(image.size());
    if (image.size() == wanted) return image;
    return Reduced(image, wanted);
}

PictureFailure RasterDecoder::ExplainFailure(const QByteArray& bytes, QSize) const {
    ByteReader reader(Readable(bytes), qtFormat);
    const QSize size = reader->size();
    if (size.isValid() && !ReducesRowByRow(reader->imageFormat()) &&
        FullRasterBytes(size, reader->imageFormat()) > DecodeMemoryBudget())
        return PictureFailure::TooLarge;
    if (qtFormat == "bmp" && HasUnknownBmpCompression(bytes)) return PictureFailure::Unsupported;
    if (!reader->canRead() && reader->error() == QImageReader::UnsupportedFormatError)
        return PictureFailure::Unsupported;
    return PictureDecoder::ExplainFailure(bytes, size);
}

}  // namespace vantrel
