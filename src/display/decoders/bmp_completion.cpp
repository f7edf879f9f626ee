/*
 * Adjusts the bytes of a BMP before they are decoded, working on the header fields alone and never
 * on pixel values. One function widens the 52-byte and 56-byte headers to 108 bytes, one reports a
 * compression outside the known set, and one pads a file that ends before its last row. The two
 * that return bytes hand back the input as it came when it does not fit their case.
 */
#include "display/decoders/bmp_completion.h"

#include "display/decoders/render_limits.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace vantrel {

namespace {

constexpr qsizetype kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kMaskHeaderBytes = 52, kAlphaMaskHeaderBytes = 56, kV4HeaderBytes = 108;
// Compressions whose rows are stored as they are: none, bit fields, alpha bit fields.
constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

// Reads a little-endian number of up to 4 bytes. There is no bounds check here, so callers test
// the size of the file first.
std::uint32_t Le(const QByteArray& bytes, qsizetype at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

void PutLe32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

}  // namespace

QByteArray WithReadableBmpHeader(const QByteArray& bytes) {
    if (bytes.size() < kFileHeaderBytes + qsizetype(kV4HeaderBytes) || !bytes.startsWith("BM")) return bytes;
    const std::uint32_t headerSize = Le(bytes, 14, 4);
    if (headerSize != kMaskHeaderBytes && headerSize != kAlphaMaskHeaderBytes) return bytes;
    // A 52-byte header grows by 56 bytes, so pixels that began at 66 begin at 122. The new bytes
    // go between the header and whatever follows it, and the pixel offset must move by the same
    // amount.
    const std::uint32_t grow = kV4HeaderBytes - headerSize;
    const std::uint32_t pixelsAt = Le(bytes, 10, 4);
    // The second test keeps the moved offset from wrapping past 32 bits.
    if (pixelsAt < kFileHeaderBytes + headerSize || pixelsAt > 0xFFFFFFFFu - grow) return bytes;
    QByteArray widened;
    widened.reserve(bytes.size() + grow);
    widened.append(bytes.first(kFileHeaderBytes + headerSize));
    widened.append(QByteArray(grow, '\0'));  // the 52-byte form's alpha mask (none) and the colour space
    widened.append(bytes.sliced(kFileHeaderBytes + headerSize));
    // The file size field is 32 bits wide, so a larger size is capped instead of wrapping.
    PutLe32(widened, 2, std::uint32_t(std::min<qint64>(widened.size(), 0xFFFFFFFFu)));
    PutLe32(widened, 10, pixelsAt + grow);
    PutLe32(widened, 14, kV4HeaderBytes);
    return widened;
}

bool HasUnknownBmpCompression(const QByteArray& bytes) {
    // The 54 bytes asked for here reach past the compression field at offset 30.
    if (bytes.size() < kFileHeaderBytes + qsizetype(kInfoHeaderBytes) || !bytes.startsWith("BM")) return false;
    if (Le(bytes, 14, 4) < kInfoHeaderBytes) return false;  // the 12-byte header has no compression
    constexpr std::uint32_t kRle8 = 1, kRle4 = 2;
    const std::uint32_t compression = Le(bytes, 30, 4);
    return compression != kRgb && compression != kRle8 && compression != kRle4 && compression != kBitFields &&
           compression != kAlphaBitFields;
}

QByteArray CompleteCutBmp(const QByteArray& bytes) {
    if (bytes.size() < kFileHeaderBytes + qsizetype(kCoreHeaderBytes) || !bytes.startsWith("BM")) return bytes;
    const std::uint32_t pixelsAt = Le(bytes, 10, 4);
    const std::uint32_t headerSize = Le(bytes, 14, 4);
    std::int64_t width = 0, height = 0;
    std::uint32_t bitCount = 0, compression = kRgb;
    if (headerSize == kCoreHeaderBytes) {
        width = Le(bytes, 18, 2);
        height = Le(bytes, 20, 2);
        bitCount = Le(bytes, 24, 2);
    } else if (headerSize >= kInfoHeaderBytes && bytes.size() >= kFileHeaderBytes + qsizetype(kInfoHeaderBytes)) {
        width = static_cast<std::int32_t>(Le(bytes, 18, 4));
        height = std::llabs(static_cast<std::int32_t>(Le(bytes, 22, 4)));  // negative: rows top-down
        bitCount = Le(bytes, 28, 2);
        compression = Le(bytes, 30, 4);
    } else {
        return bytes;
    }
    // Run-length rows have no fixed size, so the length of the whole file cannot be worked out
    // from the header.
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) return bytes;
    if (width <= 0 || height <= 0 || bitCount == 0 || bitCount > 32) return bytes;
    // Rows that would start past the end are not there to complete: the reader refuses such a file.
    if (pixelsAt < kFileHeaderBytes + headerSize || pixelsAt >= std::uint64_t(bytes.size())) return bytes;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, which take 12
    // bytes.
    const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
    const std::int64_t promised = std::int64_t{pixelsAt} + stride * height;
    // Nothing the reader would accept needs more than a picture's worth of bytes.
    if (promised <= bytes.size() || stride * height > kMaxRenderBytes) return bytes;
    QByteArray completed = bytes;
    // The missing pixel bytes become zeros. With pixels at 54 and 10 rows of 12 bytes the file
    // should hold 174 bytes, so one cut at 100 gains 74.
    completed.resize(static_cast<qsizetype>(promised), '\0');
    return completed;
}

}  // namespace vantrel
