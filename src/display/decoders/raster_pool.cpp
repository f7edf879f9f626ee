#include "display/decoders/raster_pool.h"

#include "platform/large_block_allocation.h"

#include <algorithm>

namespace vantrel {

namespace {

// Moves the kept rasters to the front, oldest first, so that the free entries are at the end.
void Compact(std::array<QImage, RasterPool::kCapacity>& kept) {
    std::stable_partition(kept.begin(), kept.end(), [](const QImage& image) { return !image.isNull(); });
}

}  // namespace

void RasterPool::Recycle(QImage&& image) {
    QImage held = std::move(image);
    // A raster still shared would be written under the feet of whoever holds the other copy.
    if (held.isNull() || !held.isDetached()) return;
    if (!kept.back().isNull()) {
        kept.front() = QImage();
        Compact(kept);
    }
    kept.back() = std::move(held);
    Compact(kept);
}

QImage RasterPool::Take(QSize size, QImage::Format format) {
    for (QImage& image : kept) {
        if (!image.isNull() && image.size() == size && image.format() == format && image.isDetached()) {
            QImage taken = std::move(image);
            image = QImage();
            Compact(kept);
            return taken;
        }
    }
    kept.front() = QImage();
    Compact(kept);
    QImage fresh(size, format);
    if (!fresh.isNull()) PreferHugePages(fresh.bits(), static_cast<std::size_t>(fresh.sizeInBytes()));
    return fresh;
}

void RasterPool::DropLargerThan(qsizetype bytes) {
    for (QImage& image : kept)
        if (image.sizeInBytes() > bytes) image = QImage();
    Compact(kept);
}

void RasterPool::Clear() { kept.fill(QImage()); }

int RasterPool::Count() const {
    return static_cast<int>(
        std::count_if(kept.begin(), kept.end(), [](const QImage& image) { return !image.isNull(); }));
}

qsizetype RasterPool::Bytes() const {
    qsizetype bytes = 0;
    for (const QImage& image : kept) bytes += image.sizeInBytes();
    return bytes;
}

}  // namespace vantrel
