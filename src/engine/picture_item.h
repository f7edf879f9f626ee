#pragma once

#include "base/rect.h"
#include "base/text_placement.h"
#include "image/picture_image.h"

#include <QPoint>
#include <QString>

#include <cstdint>

namespace vantrel {

// One picture of the slide show: the file's facts, the user's adjustments, its display position
// and the slot for its decoded picture.
struct CPictureItem {
    QString name;                // file name with extension
    QString path;                // full path; the key of the picture
    QString dateText;            // last-write date as text
    std::int32_t writeTime = 0;  // last-write time, seconds
    QString sizeText;            // file size in bytes, decimal
    CPictureImage image;
    std::int32_t inMemory = 0;  // image holds this picture
    std::int32_t rotation = 0;  // quarter turns clockwise, 0..3
    std::int32_t order = -1;    // display position; in random order: -1 = not drawn in this cycle
    std::int32_t zoom = 0;      // zoom steps, 0 = fitted
    Rect panRect;               // where the zoomed picture is drawn after panning
    QPoint panPoint;            // mouse position of the last pan step
    std::int32_t panValid = 0;  // panRect was set by panning
    QString caption;
    TextPlacement placement = placement::BottomCentre;

    // Rotation step: a quarter turn clockwise; the decoded picture turns with it when held.
    void Rotate();
    // Reads the picture's file into `into` and turns it by `rotation`: the one way a picture is
    // decoded for showing. False when the file does not decode (nothing is held then).
    bool LoadTurned(CPictureImage& into) const { return LoadTurned(path, rotation, into); }
    // The same for a file and a rotation (safe on any thread, with `into` its own).
    static bool LoadTurned(const QString& path, int rotation, CPictureImage& into);
    // The same into the item's own slot; inMemory follows the result.
    bool LoadImage();
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
};

}  // namespace vantrel
