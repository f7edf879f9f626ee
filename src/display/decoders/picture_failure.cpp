/*
 * Maps each failure to the short words shown to the user, through one switch.
 */
#include "display/decoders/picture_failure.h"

namespace vantrel {

QString PictureFailureText(PictureFailure failure) {
    switch (failure) {
        case PictureFailure::None: break;
        case PictureFailure::Unreadable: return QStringLiteral("cannot be read");
        case PictureFailure::NotAPicture: return QStringLiteral("not a picture");
        case PictureFailure::Truncated: return QStringLiteral("truncated");
        case PictureFailure::Damaged: return QStringLiteral("damaged");
        case PictureFailure::TooLarge: return QStringLiteral("too large");
        case PictureFailure::Unsupported: return QStringLiteral("unsupported");
    }
    // Reached by None. The switch has no default label, so a compiler can warn when a new
    // enumerator lacks its text.
    return {};
}

}  // namespace vantrel
