#pragma once

#include <QColor>

#include <cstdint>

namespace vantrel {

// A stored colour number: red in the lowest byte, then green, then blue, the top byte 0.
using ColorRef = std::uint32_t;

QColor ToQColor(ColorRef color);
ColorRef ToColorRef(const QColor& color);

}  // namespace vantrel
