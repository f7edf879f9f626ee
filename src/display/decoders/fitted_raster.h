#pragma once

#include <QImage>
#include <QSize>

namespace vantrel {

// A decode that only comes at full size, made the size drawn: `full` (8 bits a channel, RGBA or
// RGBX byte order) reduced by area averaging to `target` clamped to its size, on a few threads.
// Transparent pixels are premultiplied first, so that they lend no colour to their neighbours.
// The result is Format_RGB32, or Format_ARGB32_Premultiplied when `full` has alpha; null when
// `full` is null. `full` may be a read-only view of a decoder's memory; the result never is.
QImage FittedRaster(QImage full, QSize target);

}  // namespace vantrel
