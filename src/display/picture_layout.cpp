#include "display/picture_layout.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vantrel {

namespace {
// Margin of the caption and the "Loading..." text from the window's edges, in pixels.
constexpr int TextMargin = 3;
// Extra height of a caption's rectangle beyond one line, in pixels.
constexpr int CaptionPadding = 10;
// Zoom pixels per inch of the picture and step.
constexpr int ZoomPixelsPerInch = 5;
// Bound of the zoom growth on each side, in pixels: far beyond any screen, small enough that the
// rectangle's arithmetic cannot overflow.
constexpr std::int64_t MaxZoomGrowth = std::int64_t{1} << 24;

// The placement's column and row, 0..2 each; nothing for other codes.
std::optional<std::pair<int, int>> GridCell(TextPlacement placement) {
    if (placement < placement::TopLeft || placement > placement::BottomRight) return std::nullopt;
    return std::pair{placement % 3, placement / 3};
}
}  // namespace

bool FitsNaturally(int w, int h, const Rect& k) { return w <= k.right - k.left && h <= k.bottom - k.top; }

Rect NaturalLayout(int w, int h, const Rect& k) {
    const int left = HalfOf(k.right - w);
    const int top = HalfOf(k.bottom - h);
    return {left, top, left + w, top + h};
}

Rect FittedLayout(int w, int h, const Rect& k) {
    // Without a size there is no aspect ratio (0 / 0); nothing is drawn.
    if (w <= 0 || h <= 0) return NaturalLayout(0, 0, k);
    const int cw = k.right - k.left;
    const int ch = k.bottom - k.top;
    const double pictureAspect = static_cast<double>(w) / h;
    const double windowAspect = static_cast<double>(cw) / ch;
    if (pictureAspect > windowAspect) {
        const int nh = static_cast<int>(static_cast<double>(cw) / w * h);
        const int top = HalfOf(ch - nh);
        return {0, top, cw, top + nh};
    }
    if (pictureAspect < windowAspect) {
        const int nw = static_cast<int>(static_cast<double>(ch) / h * w);
        const int left = HalfOf(k.right - nw - k.left);
        return {left, 0, left + nw, ch};
    }
    return k;
}

PictureLayout LayoutPicture(int w, int h, const Rect& k, bool stretch) {
    if (!stretch && FitsNaturally(w, h, k)) return {NaturalLayout(w, h, k), true};
    return {FittedLayout(w, h, k), false};
}

QPoint ZoomStep(int w, int h, int dpiX, int dpiY) {
    const int sx = dpiX > 0 ? w / dpiX * ZoomPixelsPerInch : 0;
    const int sy = dpiY > 0 ? h / dpiY * ZoomPixelsPerInch : 0;
    return {sx, sy};
}

Rect ApplyZoom(const Rect& rect, int w, int h, int steps, int dpiX, int dpiY) {
    if (steps <= 0) return rect;
    const QPoint step = ZoomStep(w, h, dpiX, dpiY);
    const auto growth = [steps](int perStep) {
        return static_cast<int>(std::clamp(std::int64_t{perStep} * steps, -MaxZoomGrowth, MaxZoomGrowth));
    };
    const int gx = growth(step.x());
    const int gy = growth(step.y());
    return {rect.left - gx, rect.top - gy, rect.right + gx, rect.bottom + gy};
}

namespace {

// One axis of a pan step: the picture's edges lo..hi follow the drag by d until the trailing edge
// would come inside the window's kLo..kHi; then that edge sticks to the window's edge.
void PanAxis(int& lo, int& hi, int kLo, int kHi, int d, bool towardsLow) {
    const int size = hi - lo;
    if (towardsLow) {
        if (hi + d > kHi) {
            lo += d;
            hi += d;
        } else {
            lo = kHi - size;
            hi = kHi;
        }
    } else if (lo + d < kLo) {
        lo += d;
        hi += d;
    } else {
        lo = kLo;
        hi = kLo + size;
    }
}

}  // namespace

PanResult ApplyPan(const Rect& laidOut, const Rect& k, const PanInput& pan) {
    if (pan.dragging && pan.zoom > 0) {
        const int dx = pan.dragPoint.x() - pan.dragStart.x();
        const int dy = pan.dragPoint.y() - pan.dragStart.y();
        Rect r = laidOut;
        PanAxis(r.left, r.right, k.left, k.right, dx, pan.dragStart.x() > pan.dragPoint.x());
        PanAxis(r.top, r.bottom, k.top, k.bottom, dy, pan.dragStart.y() > pan.dragPoint.y());
        return {r, true};
    }
    if (pan.zoom > 0 && pan.panValid) return {pan.panRect, false};
    return {laidOut, false};
}

std::optional<CaptionBox> CaptionRect(TextPlacement placement, const Rect& k, int lineHeight) {
    const auto cell = GridCell(placement);
    if (!cell) return std::nullopt;
    const auto [column, row] = *cell;
    const int cy = lineHeight;
    const int bottomEdge = k.bottom - TextMargin;
    CaptionBox box{{TextMargin, 0, k.right - TextMargin, 0}, Qt::AlignTop};
    switch (row) {
        case 0:
            box.rect.top = TextMargin;
            box.rect.bottom = cy + TextMargin + CaptionPadding;
            break;
        case 1:
            box.rect.top = HalfOf(bottomEdge - cy - CaptionPadding);
            box.rect.bottom = HalfOf(cy + bottomEdge + CaptionPadding);
            break;
        default:
            box.rect.top = bottomEdge - cy - CaptionPadding;
            box.rect.bottom = bottomEdge;
            break;
    }
    static constexpr Qt::AlignmentFlag Horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    box.alignment |= Horizontal[column];
    return box;
}

std::optional<QPoint> LoadingTextPosition(TextPlacement placement, const Rect& k, int cx, int cy) {
    const auto cell = GridCell(placement);
    if (!cell) return std::nullopt;
    const auto [column, row] = *cell;
    const int right = k.right - TextMargin;
    const int bottom = k.bottom - TextMargin;
    const int xs[] = {TextMargin, HalfOf(right) - HalfOf(cx), right - cx};
    const int ys[] = {TextMargin, HalfOf(bottom) - HalfOf(cy), bottom - cy};
    return QPoint(xs[column], ys[row]);
}

}  // namespace vantrel
