#pragma once

#include "display/decoders/picture_format.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vantrel {

// Each property item of a 32-bit property buffer: id, length, type (padded) and a value pointer.
inline constexpr std::uint32_t kPropertyItemBytes = 16;

// The bytes the picture's Exif properties take in a 32-bit property-item buffer: per tag its item
// plus its value, the same for each sub-directory pointer, and the thumbnail as one more item.
// The JPEG's APP1 Exif block is read; 0 for other formats, for pictures without Exif and when the
// block cannot be read.
std::uint32_t ExifPropertySize(const QByteArray& bytes, PictureFormat format);

// What a load keeps of the Exif block, read in one pass: the property size above, and when the
// picture was taken as "YYYY-MM-DD HH:MM" from the DateTimeOriginal tag (else DateTime), empty for
// other formats and without a readable date.
struct ExifFacts {
    std::uint32_t propertySize = 0;
    QString dateTaken;
};
ExifFacts ReadExifFacts(const QByteArray& bytes, PictureFormat format);

}  // namespace vantrel
