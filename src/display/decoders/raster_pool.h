#pragma once

#include <QImage>
#include <QSize>

#include <array>

namespace vantrel {

// A few freed rasters kept for the next decode of the same size and format, so that it writes into
// memory that is mapped and touched already: a fresh screen-sized raster costs a page fault and the
// kernel's zeroing per page before the decoder writes a pixel. Keeps at most kCapacity rasters,
// and only ones whose pixels no other QImage shares. One owner, one decode at a time.
class RasterPool {
public:
    static constexpr int kCapacity = 2;

    // Keeps `image` when no other QImage shares its pixels (else it is only released); the oldest
    // kept raster goes when the pool is full.
    void Recycle(QImage&& image);
    // A raster of `size` and `format` whose pixels the caller overwrites: a kept one of exactly that
    // size and format, else a fresh one, for which the oldest kept raster is let go first, so that a
    // change of size never holds the old rasters beside the new ones. Null when memory runs out.
    QImage Take(QSize size, QImage::Format format);
    // Lets go of every kept raster of more than `bytes` bytes.
    void DropLargerThan(qsizetype bytes);
    void Clear();

    int Count() const;
    qsizetype Bytes() const;

private:
    std::array<QImage, kCapacity> kept;  // oldest first; null entries are free
};

}  // namespace vantrel
