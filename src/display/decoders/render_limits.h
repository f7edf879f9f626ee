#pragma once

#include <QSize>

namespace vantrel {

class MemoryStatus;

// Bounds on what a metafile may make us allocate: the files come from anywhere, and their frames
// are just numbers in a header.
inline constexpr int kMaxRenderSide = 16384;                    // pixels per side
inline constexpr qint64 kMaxRenderBytes = 256LL * 1024 * 1024;  // 32-bit pixels

// True when a raster of this size is non-empty and within both bounds.
bool IsRenderableSize(QSize size);

// `wanted` scaled down, keeping its proportions, until it is renderable; `wanted` itself when it
// already is, an empty size when it is empty.
QSize ClampRenderSize(QSize wanted);

// The raster a raster format draws for `target`: clamped to `natural` per side (enlarging is the
// painter's) and to the render limits.
QSize RasterTarget(QSize target, QSize natural);

// What one picture may take to decode (its full raster, conversions and the raster drawn): three
// quarters of the physical memory available now, and no more than half of the address space left.
// Asked anew for every decode, so a picture refused on a busy machine shows once memory is free.
qint64 DecodeMemoryBudget();
// Where DecodeMemoryBudget reads the memory from: nullptr for the machine (tests pass a fixed one).
void SetDecodeMemoryStatus(MemoryStatus* status);

}  // namespace vantrel
