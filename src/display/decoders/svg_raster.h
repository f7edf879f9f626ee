#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace vantrel {

// Renders an SVG document stretched over a transparent raster of `size`; a null image when the
// document does not parse or the size is not renderable. Without `antialiased` the shapes' edges
// fall on whole pixels (text stays smoothed).
QImage RenderSvg(const QByteArray& svg, QSize size, bool antialiased = true);

}  // namespace vantrel
