#include "display/decoders/svg_decoder.h"

#include "display/decoders/render_limits.h"
#include "display/decoders/svg_raster.h"

#include <QSvgRenderer>

namespace vantrel {

QSize SvgDecoder::ReadSize(const QByteArray& bytes) const {
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) return {};
    // A vector picture of any size: one larger than a raster may be is taken at the largest that
    // may be, in its proportions.
    const QSize size = ClampRenderSize(renderer.defaultSize());
    return size.isEmpty() ? QSize() : size;
}

QImage SvgDecoder::Render(const QByteArray& bytes, QSize, QSize target) const {
    return RenderSvg(bytes, ClampRenderSize(target));
}

}  // namespace vantrel
