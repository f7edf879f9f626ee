/*
 * Keeps one constant table that ties each kind of picture file to its setting, extensions, dialog
 * boxes and MIME types, and answers questions about it. An extension lookup upper-cases the word
 * into a small buffer, compares it with the table's capitals and returns a pointer into the table,
 * which lives as long as the program. Whether a type can be read is asked of the decoders on each
 * call, so a lookup also finds types that have no decoder.
 */
#include "display/picture_types.h"

#include "display/decoders/picture_decoder.h"
#include "persistence/vantrel_settings.h"

#include <QStringList>

#include <algorithm>

namespace vantrel {

namespace {

using S = CVantrelSettings;
using F = PictureFormat;

// Options dialog boxes of the first nine types are 1036..1044 (as are the find dialog's); the
// types added later take 1110 on.
constexpr PictureType Types[PictureTypeCount] = {
    {"BMP", F::Bmp, &S::WantBMP, "WantBMP", {"BMP"}, ".BMP", 1036, ".BMP", 1036, "image/bmp;"},
    {"JPEG",
     F::Jpeg,
     &S::WantJPG,
     "WantJPG",
     {"JPEG", "JFIF", "JPG", "JPE"},
     ".JPG and .JPEG",
     1037,
     ".JPG",
     1037,
     "image/jpeg;"},
    {"GIF", F::Gif, &S::WantGIF, "WantGIF", {"GIF"}, ".GIF", 1038, ".GIF", 1038, "image/gif;"},
    {"PNG", F::Png, &S::WantPNG, "WantPNG", {"PNG"}, ".PNG", 1039, ".PNG", 1039, "image/png;"},
    {"ICO",
     F::Ico,
     &S::WantICO,
     "WantICO",
     {"ICO"},
     ".ICO",
     1040,
     ".ICO",
     1040,
     "image/x-icon;image/vnd.microsoft.icon;"},
    {"TIFF", F::Tiff, &S::WantTIF, "WantTIF", {"TIFF", "TIF"}, ".TIF", 1041, ".TIF", 1041, "image/tiff;"},
    {"WMF", F::Wmf, &S::WantWMF, "WantWMF", {"WMF"}, ".WMF", 1042, ".WMF", 1042, "image/wmf;image/x-wmf;"},
    {"EMF", F::Emf, &S::WantEMF, "WantEMF", {"EMF"}, ".EMF", 1043, ".EMF", 1043, "image/emf;image/x-emf;"},
    {"", F::Jpeg, &S::WantExif, "WantExif", {"EXIF"}, ".EXIF", 1044, ".EXIF", 1044, ""},
    {"WebP", F::WebP, &S::WantWEBP, "WantWEBP", {"WEBP"}, ".WEBP", 1110, ".WEBP", 1110, "image/webp;"},
    {"SVG", F::Svg, &S::WantSVG, "WantSVG", {"SVG"}, ".SVG", 1111, ".SVG", 1111, "image/svg+xml;"},
    {"HEIC",
     F::Heif,
     &S::WantHEIC,
     "WantHEIC",
     {"HEIC", "HEIF", "HIF"},
     ".HEIC",
     1112,
     ".HEIC",
     1112,
     "image/heic;image/heif;"},
    {"AVIF", F::Avif, &S::WantAVIF, "WantAVIF", {"AVIF"}, ".AVIF", 1113, ".AVIF", 1113, "image/avif;"},
    {"JPEG XL", F::Jxl, &S::WantJXL, "WantJXL", {"JXL"}, ".JXL", 1114, ".JXL", 1114, "image/jxl;"},
};

char UpperAscii(char16_t c) { return static_cast<char>(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c); }

}  // namespace

// Goes by format alone, so the EXIF row gets the same answer as the JPEG row.
bool PictureType::Available() const { return PictureDecoder::ForFormat(format) != nullptr; }

QString PictureType::SpellingsText() const {
    QStringList spellings;
    // Without the empty check the unused places would add bare dots: ".bmp . . ." for BMP.
    for (const std::string_view word : extensions)
        if (!word.empty())
            spellings << u'.' + QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size())).toLower();
    return spellings.join(u' ');
}

std::span<const PictureType, PictureTypeCount> PictureTypes() { return Types; }

const PictureType* PictureTypeOfExtension(QStringView extension) {
    // Every spelling is a short ASCII word: anything else is no picture extension.
    const auto size = static_cast<std::size_t>(extension.size());
    // An empty word would equal the unused places and match BMP; a longer one would overrun the
    // buffer below.
    if (size == 0 || size > LongestExtension) return nullptr;
    char upper[LongestExtension] = {};
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = extension[static_cast<qsizetype>(i)].unicode();
        // Must come before the narrowing to char, which keeps the low byte: U+0142 would become
        // 0x42, a "B".
        if (c >= 0x80) return nullptr;
        upper[i] = UpperAscii(c);
    }
    // The size is passed because a four-letter word such as "JPEG" leaves no terminating zero.
    const std::string_view word(upper, size);
    // No spelling stands in two rows, so row order does not affect the result.
    for (const PictureType& type : Types)
        if (std::find(type.extensions.begin(), type.extensions.end(), word) != type.extensions.end()) return &type;
    return nullptr;
}

QStringList AvailableFormatNames() {
    QStringList names;
    // The EXIF row has an empty name and is skipped.
    for (const PictureType& type : Types)
        if (*type.name && type.Available()) names << QString::fromLatin1(type.name);
    return names;
}

}  // namespace vantrel
