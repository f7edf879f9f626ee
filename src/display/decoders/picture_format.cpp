#include "display/decoders/picture_format.h"

#include <algorithm>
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

// An ISO base media file whose file type box names a HEIF brand: AVIF when an AV1 brand is among
// its brands, HEIC/HEIF otherwise.
PictureFormat HeifFamily(QByteArrayView head) {
    if (head.size() < 16 || head.sliced(4, 4) != QByteArrayView("ftyp")) return PictureFormat::None;
    qsizetype boxSize = 0;
    for (int i = 0; i < 4; ++i) boxSize = boxSize << 8 | static_cast<std::uint8_t>(head[i]);
    const qsizetype end = std::min(head.size(), boxSize);
    bool heif = false;
    for (qsizetype at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {  // the major brand, then the compatible ones
        const QByteArrayView brand = head.sliced(at, 4);
        if (brand == QByteArrayView("avif") || brand == QByteArrayView("avis")) return PictureFormat::Avif;
        for (const char* known : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
            if (brand == QByteArrayView(known, 4)) heif = true;
    }
    return heif ? PictureFormat::Heif : PictureFormat::None;
}

// An XML document whose first element is <svg>: markup from the start (after a byte order mark
// and white space), and an svg element before any other.
bool IsSvg(QByteArrayView head) {
    if (head.startsWith("\xEF\xBB\xBF")) head = head.sliced(3);
    while (!head.isEmpty() && (head[0] == ' ' || head[0] == '\t' || head[0] == '\r' || head[0] == '\n'))
        head = head.sliced(1);
    if (!head.startsWith('<')) return false;
    // Past the declaration, comments and the document type, the first element must be svg.
    qsizetype at = 0;
    while ((at = head.indexOf('<', at)) >= 0 && at + 1 < head.size()) {
        const char next = head[at + 1];
        if (next == '?' || next == '!') {
            at += 2;
            continue;
        }
        const QByteArrayView name = head.sliced(at + 1);
        return name.startsWith("svg") && name.size() > 3 &&
               (name[3] == ' ' || name[3] == '>' || name[3] == '\t' || name[3] == '\r' || name[3] == '\n');
    }
    return false;
}

}  // namespace

PictureFormat DetectPictureFormat(QByteArrayView head) {
    if (StartsWith(head, "\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
    if (StartsWith(head, "\xff\xd8\xff")) return PictureFormat::Jpeg;
    if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return PictureFormat::Gif;
    if (StartsWith(head, "II*\0") || StartsWith(head, "MM\0*")) return PictureFormat::Tiff;
    if (StartsWith(head, "BM") && head.size() >= 18) return PictureFormat::Bmp;
    if (head.size() >= 16 && StartsWith(head, "RIFF") && head.sliced(8, 4) == QByteArrayView("WEBP"))
        return PictureFormat::WebP;
    // JPEG XL: the bare code stream or the container's signature box.
    if (StartsWith(head, "\xff\x0a") || StartsWith(head, "\0\0\0\x0cJXL \r\n\x87\n")) return PictureFormat::Jxl;
    // Before the icon's weak signature, which a box of 256 bytes would match.
    if (const PictureFormat heif = HeifFamily(head); heif != PictureFormat::None) return heif;
    // Icon directory: reserved 0, type 1, at least one image.
    if (head.size() >= 6 && Le16(head, 0) == 0 && Le16(head, 2) == 1 && Le16(head, 4) > 0) return PictureFormat::Ico;
    if (head.size() >= 4 && Le32(head, 0) == 0x9AC6CDD7u) return PictureFormat::Wmf;
    if (IsStandardWmfHeader(head)) return PictureFormat::Wmf;
    // Enhanced metafile: the first record is the header (type 1) carrying the signature " EMF".
    if (head.size() >= 44 && Le32(head, 0) == 1 && Le32(head, 40) == 0x464D4520u) return PictureFormat::Emf;
    if (IsSvg(head)) return PictureFormat::Svg;
    return PictureFormat::None;
}

}  // namespace vantrel
