// Filled in with the record conversions.
#include "persistence/log_font.h"

#include <cstring>

namespace vantrel {

LogFont LogFont::DefaultCaptionFont() {
    LogFont font;
    font.lfHeight = 14;
    std::memcpy(font.lfFaceName.data(), "Arial", 6);
    return font;
}

}  // namespace vantrel
