#pragma once

#include <QByteArrayView>

namespace vantrel {

// The picture formats the program reads, told apart by their first bytes, never by the file name.
enum class PictureFormat { None, Bmp, Jpeg, Gif, Png, Ico, Tiff, Wmf, Emf, WebP, Svg, Heif, Avif, Jxl };

// Bytes read to tell every format apart: the EMF signature sits at offset 40, a HEIF file lists its
// brands in its first box, and an SVG document may have a long prologue before its first element.
inline constexpr qsizetype kFormatSniffBytes = 4096;

// The format whose signature starts `head`; None when no known signature matches.
PictureFormat DetectPictureFormat(QByteArrayView head);

}  // namespace vantrel
