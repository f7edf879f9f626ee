#pragma once

#include "base/rect.h"
#include "base/text_placement.h"

#include <QPoint>
#include <Qt>

#include <optional>

namespace vantrel {

// The geometry of the picture view: where a picture, its caption and the "Loading..." text go in
// the client rectangle K. Pure functions; every coordinate is an integer pixel of the window's
// client area, rectangles have exclusive right and bottom edges.

// Half of a signed value, truncated towards zero.
constexpr int HalfOf(int value) { return value / 2; }

// A w x h picture fits at natural size when it is no larger than K in either direction.
bool FitsNaturally(int w, int h, const Rect& k);

// Natural size, centred on (0, 0)-(Kr, Kb). Also places the start picture.
Rect NaturalLayout(int w, int h, const Rect& k);

// Shrunk or enlarged to K, keeping the aspect ratio, centred on the free axis. A picture without a
// size (one that could not be decoded) gets an empty rectangle, so the background covers K.
Rect FittedLayout(int w, int h, const Rect& k);

// The layout of a w x h picture before zoom: natural size when stretching is off and it fits,
// fitted otherwise. Only a fitted picture can be panned.
struct PictureLayout {
    Rect rect;
    bool natural = false;
};
PictureLayout LayoutPicture(int w, int h, const Rect& k, bool stretch);

// The zoom growth of one step: (w / dpiX) * 5 sideways and (h / dpiY) * 5 up and down, integer
// division first, so a picture narrower than an inch does not grow sideways.
QPoint ZoomStep(int w, int h, int dpiX, int dpiY);

// Grows the rectangle by `steps` zoom steps of a w x h picture, symmetrically around its centre.
// Nothing for steps <= 0. The growth is bounded so that absurd stored zooms cannot overflow.
Rect ApplyZoom(const Rect& rect, int w, int h, int steps, int dpiX, int dpiY);

// The view's pan: a drag with the left button from `dragStart` to `dragPoint`.
struct PanInput {
    bool dragging = false;
    QPoint dragStart;
    QPoint dragPoint;
    int zoom = 0;           // the picture's zoom steps
    bool panValid = false;  // panRect holds an earlier pan
    Rect panRect;
};

struct PanResult {
    Rect rect;
    bool panned = false;  // a drag moved the rectangle: the picture keeps rect, dragPoint and panValid
};

// Moves a zoomed, fitted rectangle by the drag, so that the picture never leaves a gap at the edge
// it is dragged away from; without a drag, a zoomed picture returns to its last pan.
PanResult ApplyPan(const Rect& laidOut, const Rect& k, const PanInput& pan);

// A caption's rectangle and horizontal alignment; its first line starts at the rectangle's top.
struct CaptionBox {
    Rect rect;
    Qt::Alignment alignment;
};

// For a caption one line of which is `lineHeight` high; nothing for codes outside 0..8.
std::optional<CaptionBox> CaptionRect(TextPlacement placement, const Rect& k, int lineHeight);

// Top-left corner of the "Loading..." text of extent cx x cy; nothing for codes outside 0..8.
std::optional<QPoint> LoadingTextPosition(TextPlacement placement, const Rect& k, int cx, int cy);

}  // namespace vantrel
