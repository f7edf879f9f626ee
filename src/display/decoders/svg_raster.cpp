/*
 * Parses and paints an SVG in one call, returning a null image at the first check that fails, so
 * no painter opens on a missing raster.
 */
#include "display/decoders/svg_raster.h"

#include "display/decoders/render_limits.h"

#include <QPainter>
#include <QSvgRenderer>

namespace vantrel {

QImage RenderSvg(const QByteArray& svg, QSize size, bool antialiased) {
    if (svg.isEmpty() || !IsRenderableSize(size)) return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    // New QImage pixels are uninitialised, and the painter blends over whatever is there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    return image;
}

}  // namespace vantrel
