#pragma once

#include <QSize>

namespace vantrel {

// Bounds on what a metafile may make us allocate: the files come from anywhere, and their frames
// are just numbers in a header.
inline constexpr int kMaxRenderSide = 16384;                    // pixels per side
inline constexpr qint64 kMaxRenderBytes = 256LL * 1024 * 1024;  // 32-bit pixels

// True when a raster of this size is non-empty and within both bounds.
bool IsRenderableSize(QSize size);

// `wanted` scaled down, keeping its proportions, until it is renderable; `wanted` itself when it
// already is, an empty size when it is empty.
QSize ClampRenderSize(QSize wanted);

}  // namespace vantrel
