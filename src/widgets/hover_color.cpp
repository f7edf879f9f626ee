#include "widgets/hover_color.h"

#include <algorithm>

namespace vantrel {

QColor HoverColor(const QColor& face) {
    // Each component is held at 255 rather than carried into the next: a carry would turn a light
    // face (any component above 225) into a dark, wrongly tinted one.
    auto lift = [](int c) { return std::min(255, c + kHoverLift); };
    return QColor(lift(face.red()), lift(face.green()), lift(face.blue()));
}

}  // namespace vantrel
