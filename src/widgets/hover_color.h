#pragma once

#include <QColor>

namespace vantrel {

// The lit background of the flat buttons: the button face with red, green and blue each raised
// by kHoverLift, held at the brightest value.
constexpr int kHoverLift = 30;
QColor HoverColor(const QColor& face);

}  // namespace vantrel
