#pragma once

#include "base/rect.h"
#include "persistence/log_font.h"

#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

struct CPictureItem;

// Everything besides the picture and its caption that a paint's pixels depend on.
struct PaintLook {
    Rect client;
    Rect clientRect;
    int dpiX = 96;
    int dpiY = 96;
    qreal devicePixelRatio = 1;
    bool toolbar = false;
    bool toolbarAutoHide = false;
    int toolbarHeight = 0;
    std::uint32_t bkColor = 0;
    std::uint32_t textColor = 0;
    LogFont captionFont;
    std::int32_t stretch = 0;
    std::int32_t optimizedBackground = 0;
    std::int32_t loadingText = 0;
    std::int32_t loadingPlacement = 0;
    std::int32_t memoryMode = 0;
    friend bool operator==(const PaintLook&, const PaintLook&) = default;
};

// The picture of the last paint that drew one: which entry it was, the picture area K it was laid
// out in, where the picture and the caption went, whether the picture covered its rectangle, and
// the look around it. Index -1 after any other paint.
struct PaintedPicture {
    int index = -1;
    const CPictureItem* item = nullptr;
    QString path;
    int rotation = 0;
    Rect k;
    Rect rect;
    QRect caption;  // empty without a caption
    bool opaque = false;
    PaintLook look;
};

// What region of the window a change needs repainted. It remembers what the last paint put on
// screen; a step to another picture then repaints only the old and the new picture and caption,
// and the paint that follows checks that its region held all it drew.
class CRepaintPlanner {
public:
    // A paint begins: what the last paint left on screen, and whether this paint's region is the
    // one a step announced.
    struct PaintStart {
        PaintedPicture before;
        bool stepExpected = false;
    };
    PaintStart BeginPaint();
    // The paint drew `now` (its opaque flag as this paint found it: nothing when the picture lay
    // outside the area) into `area` of `client`. False when the area fell short of what a step's
    // paint drew, so the whole window must follow.
    bool EndPaint(const PaintStart& start, PaintedPicture now, std::optional<bool> opaque, const QRegion& area,
                  const QRect& client);

    const PaintedPicture& Painted() const { return painted; }

    // The region a step to a picture laid out at `rect` with its caption at `caption` repaints,
    // for a window whose look is `look`: nothing (a full repaint) when the look changed since the
    // last picture was painted or that picture let the background through.
    std::optional<QRegion> StepRegion(const PaintLook& look, const Rect& rect, const QRect& caption,
                                      const QRect& client) const;
    // The next paint is the one of a step's region: it checks its region held what it drew.
    void ExpectStep() { stepExpected = true; }

private:
    // Both pictures and both captions.
    static QRegion ChangedArea(const PaintedPicture& before, const Rect& rect, const QRect& caption);

    PaintedPicture painted;
    bool stepExpected = false;
};

QRect ToQRect(const Rect& r);

}  // namespace vantrel
