#pragma once

#include <QString>

namespace vantrel {

// Why a picture could not be shown, for the line that tells the user.
enum class PictureFailure {
    None,
    Unreadable,   // missing, not a regular file, or a read error
    NotAPicture,  // no format of ours by its first bytes
    Truncated,    // a known format whose bytes stop short
    Damaged,      // a known format the decoder could not read
    TooLarge,     // its decode (or its file) needs more memory than may be taken
    Unsupported,  // a variant of a known format that the decoder does not read
};

// "not a picture", "too large", ...; empty for None.
QString PictureFailureText(PictureFailure failure);

}  // namespace vantrel
