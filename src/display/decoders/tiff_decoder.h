#pragma once

#include "display/decoders/kept_threads.h"
#include "display/decoders/raster_decoder.h"

#include <functional>

namespace vantrel {

// TIFF through libtiff, a band of strips (or tiles) at a time: each band is turned into 8-bit
// colour by libtiff's own conversions (1 to 16 bits a sample, palettes, grey, CMYK, YCbCr,
// associated or unassociated alpha, premultiplied on the way) and reduced by area averaging as
// its rows come, so the full-size raster is never made. A large picture of several strips is read
// in bands on several threads, each with its own libtiff handle. The first image of the file, its
// pixels as stored (the orientation tag is the caller's). What libtiff cannot convert, and a file
// it finds a fault in, goes through Qt's reader.
class TiffDecoder final : public QtBackedDecoder {
public:
    // Each strip or tile is a compressed stream of its own, so a band costs no decoding of the
    // rows before it and the read of a large picture scales with the threads: one a core but one
    // (left for the window), at most 8.
    explicit TiffDecoder(int decodingThreads = KeptThreads::PerDecode())
        : QtBackedDecoder("tiff"), decodingThreads(decodingThreads) {}

    QSize ReadSize(const QByteArray& bytes) const override;
    // The raster drawn comes from `pool`.
    QImage RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                        std::stop_token stop = {}) const override;

    // A stop is seen at each row, in every band's thread. Test hook: runs at each row, on the
    // thread reading it.
    std::function<void()> stepHook;

private:
    int decodingThreads;
};

}  // namespace vantrel
