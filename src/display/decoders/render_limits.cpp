#include "display/decoders/render_limits.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

bool IsRenderableSize(QSize size) {
    if (size.width() <= 0 || size.height() <= 0) return false;
    if (size.width() > kMaxRenderSide || size.height() > kMaxRenderSide) return false;
    return qint64(size.width()) * size.height() * 4 <= kMaxRenderBytes;
}

QSize ClampRenderSize(QSize wanted) {
    if (wanted.width() <= 0 || wanted.height() <= 0) return {};
    if (IsRenderableSize(wanted)) return wanted;
    const double w = wanted.width();
    const double h = wanted.height();
    const double bySide = kMaxRenderSide / std::max(w, h);
    const double byBytes = std::sqrt(double(kMaxRenderBytes / 4) / (w * h));
    const double scale = std::min(bySide, byBytes);
    return {std::max(1, static_cast<int>(std::floor(w * scale))), std::max(1, static_cast<int>(std::floor(h * scale)))};
}

}  // namespace vantrel
