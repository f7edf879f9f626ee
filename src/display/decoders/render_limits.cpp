/*
 * Sizes rasters and budgets decode memory: the size functions all rest on one test of side and
 * byte bounds, while the budget is worked out separately from a shared, replaceable memory source.
 */
#include "display/decoders/render_limits.h"

#include "platform/memory_status.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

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
    // Both sides shrink, so the byte ratio takes a square root: 16384 x 16384 gives 0.5, hence
    // 8192 x 8192.
    const double byBytes = std::sqrt(double(kMaxRenderBytes / 4) / (w * h));
    const double scale = std::min(bySide, byBytes);
    // Rounding down stays within the bounds; a thin side that would reach 0 is kept at 1.
    return {std::max(1, static_cast<int>(std::floor(w * scale))), std::max(1, static_cast<int>(std::floor(h * scale)))};
}

QSize RasterTarget(QSize target, QSize natural) {
    if (natural.isEmpty()) return {};
    // The empty check above keeps each upper bound at least 1, as std::clamp requires.
    return ClampRenderSize(
        QSize(std::clamp(target.width(), 1, natural.width()), std::clamp(target.height(), 1, natural.height())));
}

namespace {
std::atomic<MemoryStatus*> decodeMemoryStatus{nullptr};
}  // namespace

qint64 DecodeMemoryBudget() {
    ProcMemoryStatus machine;
    MemoryStatus* status = decodeMemoryStatus.load();
    const MemorySnapshot memory = status ? status->Query() : machine.Query();
    // Dividing first keeps the product from overflowing.
    const quint64 budget = std::min(memory.availPhys / 4 * 3, memory.availVirtual / 2);
    return static_cast<qint64>(std::min<quint64>(budget, quint64(std::numeric_limits<qint64>::max())));
}

void SetDecodeMemoryStatus(MemoryStatus* status) { decodeMemoryStatus.store(status); }

}  // namespace vantrel
