#pragma once

#include "display/decoders/raster_decoder.h"

#include <functional>

namespace vantrel {

// PNG straight through libpng. Every colour type and bit depth (palettes of 1 to 8 bits, grey,
// 16-bit channels, alpha and tRNS transparency) comes out as 8-bit BGRA, the bytes of RGB32 or,
// when the file can hold transparency, of premultiplied ARGB32. A picture larger than its target
// is reduced by area averaging as its rows come, through a window of a few rows, so the full-size
// raster is never made (an interlaced file is decoded whole first). A file libpng gives up on (a
// bad checksum, a cut stream) goes through Qt's reader, which shows what it can.
class PngDecoder final : public QtBackedDecoder {
public:
    PngDecoder() : QtBackedDecoder("png") {}

    QSize ReadSize(const QByteArray& bytes) const override;
    // The raster drawn comes from `pool`.
    QImage RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                        std::stop_token stop = {}) const override;

    // A stop is seen at each row (of each pass of an interlaced file). Test hook: runs at each row.
    std::function<void()> stepHook;
};

}  // namespace vantrel
