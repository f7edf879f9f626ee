#include "display/repaint_planner.h"

#include <utility>

namespace vantrel {

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

CRepaintPlanner::PaintStart CRepaintPlanner::BeginPaint() {
    return {std::exchange(painted, PaintedPicture()), std::exchange(stepExpected, false)};
}

bool CRepaintPlanner::EndPaint(const PaintStart& start, PaintedPicture now, std::optional<bool> opaque,
                               const QRegion& area, const QRect& client) {
    const PaintedPicture& before = start.before;
    const bool samePicture = before.index == now.index && before.item == now.item && before.path == now.path &&
                             before.rotation == now.rotation && before.k == now.k && before.rect == now.rect;
    // A part that left the picture out keeps what the last paint of it found.
    now.opaque = opaque ? *opaque : samePicture && before.opaque;
    painted = std::move(now);
    // A step's update holds only what it expected to change; where it did not hold all that this
    // paint drew, or the new picture lets the background through, the whole window follows.
    if (!start.stepExpected || area == QRegion(client)) return true;
    return before.index >= 0 && before.look == painted.look && painted.opaque &&
           (ChangedArea(before, painted.rect, painted.caption).intersected(client) - area).isEmpty();
}

QRegion CRepaintPlanner::ChangedArea(const PaintedPicture& before, const Rect& rect, const QRect& caption) {
    QRegion area = QRegion(ToQRect(before.rect)) | QRegion(ToQRect(rect));
    if (!before.caption.isEmpty()) area |= before.caption;
    if (!caption.isEmpty()) area |= caption;
    return area;
}

std::optional<QRegion> CRepaintPlanner::StepRegion(const PaintLook& look, const Rect& rect, const QRect& caption,
                                                   const QRect& client) const {
    if (painted.index < 0 || !painted.opaque || look != painted.look || rect.IsEmpty()) return std::nullopt;
    return ChangedArea(painted, rect, caption).intersected(client);
}

}  // namespace vantrel
