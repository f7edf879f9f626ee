#include "image/picture_image.h"

#include "display/decoders/exif_metadata.h"
#include "display/decoders/orientation.h"
#include "display/decoders/picture_decoder.h"
#include "display/decoders/picture_file.h"
#include "display/decoders/picture_format.h"
#include "image/device_bytes.h"

#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <utility>

namespace vantrel {

struct CPictureImage::Decoded {
    QByteArray bytes;  // the encoded picture, as read
    const PictureDecoder* decoder = nullptr;
    QSize natural;  // upright, without the quarter turns, from the header
    int turns = 0;  // quarter turns clockwise

    // The last raster drawn: decoded and turned for a target of rasterSize at rasterTurns. A failed
    // decode is kept too (as a null image), so a broken picture is not decoded on every paint.
    bool rasterValid = false;
    QSize rasterSize;
    int rasterTurns = 0;
    QImage raster;
};

CPictureImage::CPictureImage() = default;
CPictureImage::~CPictureImage() { Free(); }

void CPictureImage::Free() {
    Release();
    rasters.Clear();
}

void CPictureImage::TakeFrom(CPictureImage& other) {
    if (&other == this) return;
    Free();
    decoded = std::move(other.decoded);
    rasters = std::move(other.rasters);
    decodes += std::exchange(other.decodes, 0);
    failure = std::exchange(other.failure, PictureFailure::None);
    width = std::exchange(other.width, 0);
    height = std::exchange(other.height, 0);
    metadataSize = std::exchange(other.metadataSize, 0);
    sourcePath = std::move(other.sourcePath);
    dateTaken = std::move(other.dateTaken);
    other.Free();
}

void CPictureImage::Release() {
    if (decoded) rasters.Recycle(std::move(decoded->raster));
    decoded.reset();
    height = width = metadataSize = 0;
    dateTaken.clear();
    failure = PictureFailure::None;
}

qsizetype CPictureImage::HeldBytes() const { return decoded ? decoded->bytes.size() : 0; }

bool CPictureImage::Hold(QByteArray bytes) {
    const PictureFormat format =
        DetectPictureFormat(QByteArrayView(bytes).first(qMin(bytes.size(), kFormatSniffBytes)));
    // One reading of the Exif block serves the orientation, the property size and the date.
    ExifFacts exif = ReadExifFacts(bytes, format);
    // Upright by the picture's stored orientation (when that is applied): every size and raster
    // above this one sees the picture standing as it was taken.
    const PictureDecoder* decoder =
        UprightDecoder(format, format == PictureFormat::Tiff ? StoredOrientation(bytes, format) : exif.orientation);
    if (!decoder) {
        // A known format without its reader (a library left out of this build) is unsupported.
        failure = bytes.isEmpty()                 ? PictureFailure::Truncated
                  : format != PictureFormat::None ? PictureFailure::Unsupported
                                                  : PictureFailure::NotAPicture;
        return false;
    }
    const QSize natural = decoder->ReadSize(bytes);
    if (!natural.isValid() || natural.isEmpty()) {
        failure = decoder->ExplainFailure(bytes, {});
        return false;
    }
    metadataSize = exif.propertySize;
    dateTaken = std::move(exif.dateTaken);
    decoded = std::make_unique<Decoded>();
    decoded->bytes = std::move(bytes);
    decoded->decoder = decoder;
    decoded->natural = natural;
    width = static_cast<std::uint32_t>(natural.width());
    height = static_cast<std::uint32_t>(natural.height());
    return true;
}

bool CPictureImage::LoadFromFile(const QString& path) {
    Release();
    sourcePath = path;
    // Anything that is not one of our formats is turned away before the whole file is read.
    QByteArray bytes;
    failure = ReadPictureFile(path, bytes);
    const bool held = failure == PictureFailure::None && Hold(std::move(bytes));
    if (!held) rasters.Clear();  // nothing to draw: nothing to keep rasters for
    return held;
}

bool CPictureImage::LoadFromStream(QIODevice& stream) {
    Release();
    sourcePath.clear();
    const bool readable = stream.isReadable();
    if (!readable) failure = PictureFailure::Unreadable;
    const bool held = readable && Hold(ReadRemainingBytes(stream));
    if (!held) rasters.Clear();
    return held;
}

bool CPictureImage::LoadFromResource(int id, const QString& type) {
    QFile resource(QStringLiteral(":/%1/%2").arg(type).arg(id));
    if (!resource.open(QIODevice::ReadOnly)) return false;
    return LoadFromStream(resource);
}

void CPictureImage::RotateFlip(RotateFlipType type) {
    // Only the quarter turns are known; the mirrored variants are not used by the program.
    if (!decoded || type < RotateNoneFlipNone || type > Rotate270FlipNone) return;
    decoded->turns = (decoded->turns + static_cast<int>(type)) % 4;
    if (type % 2) std::swap(width, height);
}

QSize CPictureImage::GetSize() const {
    if (!decoded) return {0, 0};
    return decoded->turns % 2 ? decoded->natural.transposed() : decoded->natural;
}

QSize CPictureImage::DeviceSize(QSize logical, qreal devicePixelRatio) {
    if (devicePixelRatio == 1) return logical;
    return QSize(qRound(logical.width() * devicePixelRatio), qRound(logical.height() * devicePixelRatio));
}

bool CPictureImage::HoldsBytes(const QByteArray& bytes) const {
    return decoded && decoded->bytes.constData() == bytes.constData();
}

bool CPictureImage::HasRasterFor(QSize drawSize) const {
    return decoded && decoded->rasterValid && decoded->rasterSize == drawSize && decoded->rasterTurns == decoded->turns;
}

std::optional<CPictureImage::RasterRequest> CPictureImage::RequestRaster(QSize drawSize) const {
    if (!decoded || drawSize.isEmpty() || HasRasterFor(drawSize) || !decoded->decoder->IsReentrant()) return {};
    return RasterRequest{decoded->bytes, decoded->decoder, decoded->natural, decoded->turns, drawSize};
}

QImage CPictureImage::RenderRaster(const RasterRequest& request) {
    RasterPool pool;
    return RenderRaster(request, pool);
}

QImage CPictureImage::RenderRaster(const RasterRequest& request, RasterPool& pool, std::stop_token stop) {
    const QSize unturned = request.turns % 2 ? request.drawSize.transposed() : request.drawSize;
    QImage image = request.decoder->RenderPooled(request.bytes, request.natural, unturned, pool, std::move(stop));
    if (!image.isNull() && request.turns) image = image.transformed(QTransform().rotate(90.0 * request.turns));
    return image;
}

bool CPictureImage::AdoptRaster(const RasterRequest& request, QImage raster) {
    // The same bytes (not merely equal ones: a new load always holds a new block) at the same turn.
    if (!decoded || request.bytes.constData() != decoded->bytes.constData() || request.turns != decoded->turns)
        return false;
    Decoded& d = *decoded;
    failure = raster.isNull() ? d.decoder->ExplainFailure(d.bytes, d.natural) : PictureFailure::None;
    d.raster = std::move(raster);
    d.rasterValid = true;
    d.rasterSize = request.drawSize;
    d.rasterTurns = request.turns;
    ++decodes;
    return true;
}

void CPictureImage::DropRaster() {
    rasters.Clear();
    if (!decoded) return;
    decoded->raster = QImage();
    decoded->rasterValid = false;
}

bool CPictureImage::DrawsOpaque(QSize drawSize) {
    if (!decoded || drawSize.isEmpty()) return false;
    const QImage& raster = RasterFor(drawSize);
    return !raster.isNull() && !raster.hasAlphaChannel();
}

const QImage& CPictureImage::RasterFor(QSize drawSize) {
    Decoded& d = *decoded;
    if (HasRasterFor(drawSize)) return d.raster;
    rasters.Recycle(std::move(d.raster));  // the old raster's memory may take the new one
    d.raster = QImage();
    d.raster = RenderRaster({d.bytes, d.decoder, d.natural, d.turns, drawSize}, rasters);
    failure = d.raster.isNull() ? d.decoder->ExplainFailure(d.bytes, d.natural) : PictureFailure::None;
    // Nothing larger than the raster on screen stays beside it (a reduction's full-scale raster), so
    // that between pictures no more is held than the picture shown.
    rasters.DropLargerThan(d.raster.sizeInBytes());
    ++decodes;
    d.rasterValid = true;
    d.rasterSize = drawSize;
    d.rasterTurns = d.turns;
    return d.raster;
}

bool CPictureImage::Draw(QPainter& painter, int left, int top, int right, int bottom) {
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        const QSize size = GetSize();
        right = size.width();
        bottom = size.height();
    }
    if (!decoded) return true;
    const QRect target(left, top, right - left, bottom - top);
    if (target.width() <= 0 || target.height() <= 0) return true;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize device = DeviceSize(target.size(), ratio);
    QImage raster = RasterFor(device);
    if (raster.isNull()) return true;
    if (raster.size() == device) {
        raster.setDevicePixelRatio(ratio);
        painter.drawImage(target.topLeft(), raster);
    } else {
        // Enlarged rasters and capped metafiles are stretched over the rest of the way.
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, raster);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    }
    return true;
}

}  // namespace vantrel
