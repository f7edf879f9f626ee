#pragma once

#include "base/rect.h"
#include "display/picture_layout.h"

#include <QRect>
#include <QRegion>
#include <QString>

#include <optional>

class QPaintDevice;
class QPainter;

namespace vantrel {

class CPictureImage;
struct CPictureItem;
class CVantrelSettings;

// One picture to draw: its decoded image and where it goes. A transition between two pictures
// draws the leaving one and then the arriving one over it with an opacity below 1.
struct PictureLayer {
    CPictureImage* image = nullptr;
    Rect rect;
    qreal opacity = 1;
};

// Draws what it is given into the picture area K: pictures, the background around them, the
// caption and the "Loading..." text, in the settings' colours and fonts. It decides nothing about
// which picture shows, where it goes or what is decoded ahead.
class CPicturePainter {
public:
    explicit CPicturePainter(const CVantrelSettings& settings) : settings(settings) {}

    struct Drawn {
        // Drawn, and then whether it covered its rectangle; nothing when it lay outside the area.
        std::optional<bool> opaque;
        // What lay under a see-through stretched picture is known only to a full paint.
        bool needsFullPaint = false;
    };
    // Draws the layer where it meets `area` of `client`, then the background around it in K. With
    // eraseUnder the area under a picture that does not cover it is cleared first.
    Drawn DrawPicture(QPainter& painter, const PictureLayer& layer, const Rect& k, const QRect& client,
                      const QRegion& area, bool eraseUnder);
    // The background over K with no picture on it (one whose raster is on its way).
    void FillPictureArea(QPainter& painter, const Rect& k);
    // Fills K minus the picture rectangle with BkColor, through a clip region (within the painter's
    // own clip).
    void FillOutsidePicture(QPainter& painter, const Rect& k, const Rect& picture);
    // The text at the OutTextPlacement position, in TextColor and the painter's current font, when
    // ShowLoadingText is on. Drawn only where it meets `area` (empty: everywhere).
    void DrawLoadingText(QPainter& painter, const Rect& k, const QString& text, const QRegion& area = {});
    // Draws the caption where it meets the area; its box (none without a caption).
    std::optional<CaptionBox> DrawCaption(QPainter& painter, const Rect& k, const QRegion& area,
                                          const CPictureItem& item);
    // The caption's box in K, with the line height of the caption font on the device.
    std::optional<CaptionBox> CaptionLayout(const CPictureItem& item, const Rect& k, const QPaintDevice* device) const;

private:
    // Whether a draw at the size may stretch the image's raster instead of copying it.
    static bool MayStretch(const CPictureImage& image, QSize drawSize);
    // Draws the part of a stretched picture inside `area` with the pixels of a full paint; with
    // overBackground over the background colour.
    void DrawStretchedRows(QPainter& painter, const PictureLayer& layer, const QRect& client, const QRegion& area,
                           bool overBackground);

    const CVantrelSettings& settings;
};

// Draws an image into the rectangle; an empty rectangle draws nothing (Draw would take all zeros
// as "natural size").
void DrawInto(QPainter& painter, CPictureImage& image, const Rect& r);

// Whether a paint of `area` touches the rectangle.
bool Meets(const QRegion& area, const Rect& r);

// Saves the painter's state and restores it on every way out.
class PainterState {
public:
    explicit PainterState(QPainter& painter);
    ~PainterState();
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter& painter;
};

}  // namespace vantrel
