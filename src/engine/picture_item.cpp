#include "engine/picture_item.h"

namespace vantrel {

void CPictureItem::Rotate() {
    rotation = rotation + 1 == 4 ? 0 : rotation + 1;
    if (inMemory) image.RotateFlip(Rotate90FlipNone);
}

bool CPictureItem::LoadTurned(const QString& path, int rotation, CPictureImage& into) {
    if (!into.LoadFromFile(path)) return false;
    // Four turns are none, so a stored rotation counts modulo 4 (a damaged file may hold any number).
    const int turns = rotation > 0 ? rotation % 4 : 0;
    if (turns) into.RotateFlip(static_cast<RotateFlipType>(turns));
    return true;
}

bool CPictureItem::LoadImage() {
    inMemory = LoadTurned(image) ? 1 : 0;
    return inMemory != 0;
}

void CPictureItem::ZoomIn() {
    if (zoom < 0) zoom = 0;
    ++zoom;
    panValid = 0;
}

void CPictureItem::ZoomOut() {
    zoom = zoom > 0 ? zoom - 1 : 0;
    panValid = 0;
}

void CPictureItem::ZoomReset() {
    zoom = 0;
    panValid = 0;
}

}  // namespace vantrel
