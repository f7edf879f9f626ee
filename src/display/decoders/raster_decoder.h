#pragma once

#include "display/decoders/picture_decoder.h"

#include <QByteArray>

#include <utility>

namespace vantrel {

// BMP, GIF, PNG, ICO and TIFF through Qt's image readers (JPEG has its own decoder). The reader is
// told the format, so no other reader gets to guess at the bytes. The pictures decode whole and are
// scaled down smoothly.
class RasterDecoder final : public PictureDecoder {
public:
    explicit RasterDecoder(QByteArray qtFormat) : qtFormat(std::move(qtFormat)) {}

    QSize ReadSize(const QByteArray& bytes) const override;
    // Decodes at `target` clamped to `natural` per side: enlarging is left to the painter, so the
    // raster never holds more pixels than the file has.
    QImage Render(const QByteArray& bytes, QSize natural, QSize target) const override;
    // Each call has its own reader over its own shared copy of the bytes.
    bool IsReentrant() const override { return true; }

private:
    QByteArray qtFormat;
};

}  // namespace vantrel
