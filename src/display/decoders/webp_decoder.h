#pragma once

#include "display/decoders/raster_decoder.h"

namespace vantrel {

// Still WebP pictures (lossy, lossless, with or without alpha, simple or extended files) straight
// through libwebp, decoded at the size drawn: libwebp's own reduction averages the area each
// target pixel covers as the rows come (for a lossy picture in its YUV planes, before the colour
// conversion), so no full-size raster is made. The bytes go to libwebp's incremental decoder a
// piece at a time. Opaque pictures come out as RGB32, the ones with alpha as premultiplied ARGB32;
// the stored pixels as they are (the EXIF orientation is the caller's). Animations, and files
// libwebp stops short on or finds a fault in, go through Qt's reader, as before.
class WebPDecoder final : public QtBackedDecoder {
public:
    WebPDecoder() : QtBackedDecoder("webp") {}

    QSize ReadSize(const QByteArray& bytes) const override;
    // The raster drawn comes from `pool`. `stop` is looked at between the pieces of bytes.
    QImage RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                        std::stop_token stop = {}) const override;
};

}  // namespace vantrel
