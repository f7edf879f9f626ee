#pragma once

#include <QByteArrayView>

namespace vantrel {

// The picture formats the program reads, told apart by their first bytes, never by the file name.
enum class PictureFormat { None, Bmp, Jpeg, Gif, Png, Ico, Tiff, Wmf, Emf, WebP, Svg, Heif, Avif, Jxl };

// Bytes needed to tell every format apart (the EMF signature sits at offset 40).
inline constexpr qsizetype kFormatSniffBytes = 44;

// The format whose signature starts `head`; None when no known signature matches.
PictureFormat DetectPictureFormat(QByteArrayView head);

}  // namespace vantrel
