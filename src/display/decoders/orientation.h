#pragma once

#include "display/decoders/picture_decoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace vantrel {

// Exif orientation: how the stored pixels must be turned and mirrored to stand upright. 1 is
// upright already; 2 mirrored, 3 half a turn, 4 flipped, 5 transposed, 6 a quarter turn clockwise,
// 7 transposed the other way, 8 a quarter turn counter-clockwise.
inline constexpr int kUpright = 1;

// The orientation stored with the picture: the Orientation tag of the first image directory of the
// Exif block of a JPEG (APP1), PNG (eXIf), WebP (EXIF chunk), read by ReadExifFacts, or of a TIFF
// file itself. 1 when there is none, it is not 1..8, or the block cannot be read.
int StoredOrientation(const QByteArray& bytes, PictureFormat format);

// Whether pictures are shown upright by their stored orientation (the setting ExifOrientation); on
// until told otherwise. Read by every load, on any thread.
void SetStoredOrientationApplied(bool applied);
bool StoredOrientationApplied();

// The size after the orientation, and the stored size of an upright one (the same: 5..8 swap sides).
QSize OrientedSize(QSize size, int orientation);
// The stored pixels turned upright.
QImage Upright(const QImage& stored, int orientation);

// The decoder for the picture in `bytes` (of `format`): the format's own, or, when the picture has a
// stored orientation that is applied, one that reads the upright size and renders upright pixels.
// Null when the format has no decoder.
const PictureDecoder* UprightDecoder(const QByteArray& bytes, PictureFormat format);
// The same for a picture whose stored orientation has been read already (a load reads its Exif
// block once, see ReadExifFacts).
const PictureDecoder* UprightDecoder(PictureFormat format, int orientation);

}  // namespace vantrel
