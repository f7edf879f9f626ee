#include "engine/picture_item.h"

#include <utility>

namespace vantrel {

void CPictureItem::Rotate() {
    rotation = rotation + 1 == 4 ? 0 : rotation + 1;
    if (inMemory) {
        image.RotateFlip(Rotate90FlipNone);
        std::swap(image.width, image.height);
    }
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
