#include "display/decoders/picture_format.h"

#include <cstddef>
#include <cstdint>

namespace vantrel {

namespace {

std::uint16_t Le16(QByteArrayView bytes, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                                 << 8);
}

std::uint32_t Le32(QByteArrayView bytes, qsizetype at) {
    return static_cast<std::uint32_t>(Le16(bytes, at)) | static_cast<std::uint32_t>(Le16(bytes, at + 2)) << 16;
}

// Compares against a literal's bytes, embedded zeros included.
template <std::size_t N>
bool StartsWith(QByteArrayView head, const char (&signature)[N]) {
    return head.startsWith(QByteArrayView(signature, N - 1));
}

// A standard metafile header: type 1 (memory) or 2 (disk), nine 16-bit words, version 1.0 or 3.0.
bool IsStandardWmfHeader(QByteArrayView head) {
    if (head.size() < 18) return false;
    const std::uint16_t type = Le16(head, 0);
    const std::uint16_t version = Le16(head, 4);
    return (type == 1 || type == 2) && Le16(head, 2) == 9 && (version == 0x0100 || version == 0x0300);
}

}  // namespace

PictureFormat DetectPictureFormat(QByteArrayView head) {
    if (StartsWith(head, "\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
    if (StartsWith(head, "\xff\xd8\xff")) return PictureFormat::Jpeg;
    if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return PictureFormat::Gif;
    if (StartsWith(head, "II*\0") || StartsWith(head, "MM\0*")) return PictureFormat::Tiff;
    if (StartsWith(head, "BM") && head.size() >= 18) return PictureFormat::Bmp;
    // Icon directory: reserved 0, type 1, at least one image.
    if (head.size() >= 6 && Le16(head, 0) == 0 && Le16(head, 2) == 1 && Le16(head, 4) > 0) return PictureFormat::Ico;
    if (head.size() >= 4 && Le32(head, 0) == 0x9AC6CDD7u) return PictureFormat::Wmf;
    if (IsStandardWmfHeader(head)) return PictureFormat::Wmf;
    // Enhanced metafile: the first record is the header (type 1) carrying the signature " EMF".
    if (head.size() >= 44 && Le32(head, 0) == 1 && Le32(head, 40) == 0x464D4520u) return PictureFormat::Emf;
    return PictureFormat::None;
}

}  // namespace vantrel
