#pragma once

#include "display/decoders/picture_format.h"

#include <QByteArray>
#include <QByteArrayView>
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

// What a load keeps of the Exif block, read in one pass: the property size above, when the picture
// was taken as "YYYY-MM-DD HH:MM" from the DateTimeOriginal tag (else DateTime), empty for other
// formats than JPEG and without a readable date, and the stored orientation (see
// orientation.h): the Orientation tag of the first image directory of the Exif block of a JPEG
// (APP1), PNG (eXIf) or WebP (EXIF chunk); 1 for other formats, without one, when it is not a
// SHORT of 1..8, or when the block cannot be read.
struct ExifFacts {
    std::uint32_t propertySize = 0;
    QString dateTaken;
    int orientation = 1;
};
ExifFacts ReadExifFacts(const QByteArray& bytes, PictureFormat format);

// The orientation of an Exif block as a PNG or WebP file holds it: the TIFF structure, with or
// without the "Exif\0\0" header before it; 1 without a valid one.
int ExifBlockOrientation(QByteArrayView block);

}  // namespace vantrel
