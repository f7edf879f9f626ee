#include "display/decoders/picture_file.h"
#include "platform/regular_file.h"

#include "display/decoders/picture_format.h"
#include "display/decoders/render_limits.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace vantrel {

namespace {

constexpr qint64 kMaxHeldBytes = MaxPictureFileBytes;
constexpr qint64 kHeadBytes = 64;

// Reads up to `size` bytes at `offset`; how many it read (short only at the end of the file).
qint64 ReadAt(int fd, char* into, qint64 size, qint64 offset) {
    qint64 got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size_t(size - got), off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    return got;
}

std::uint32_t Le(const QByteArray& bytes, qsizetype at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Where a bitmap's pixels end by its header; the file's size when the header does not tell.
qint64 BmpEnd(const QByteArray& head, qint64 fileSize) {
    if (head.size() < 34) return fileSize;
    const qint64 pixelsAt = Le(head, 10, 4);
    const std::uint32_t headerSize = Le(head, 14, 4);
    qint64 width = 0, height = 0, bitCount = 0;
    std::uint32_t compression = 0, imageSize = 0;
    if (headerSize == 12) {
        width = Le(head, 18, 2);
        height = Le(head, 20, 2);
        bitCount = Le(head, 24, 2);
    } else if (headerSize >= 40 && head.size() >= 38) {
        width = static_cast<std::int32_t>(Le(head, 18, 4));
        height = std::llabs(static_cast<std::int32_t>(Le(head, 22, 4)));
        bitCount = Le(head, 28, 2);
        compression = Le(head, 30, 4);
        imageSize = Le(head, 34, 4);
    } else {
        return fileSize;
    }
    if (width <= 0 || height <= 0 || bitCount <= 0 || bitCount > 64) return fileSize;
    qint64 pixelBytes = 0;
    if (compression == 0 || compression == 3 || compression == 6) {
        const qint64 stride = (width * bitCount + 31) / 32 * 4;
        if (stride > fileSize / height) return fileSize;  // more rows than the file holds
        pixelBytes = stride * height;
    } else if (imageSize > 0)
        pixelBytes = imageSize;  // run-length and embedded pictures: the header's own count
    else
        return fileSize;
    return std::min(fileSize, pixelsAt + pixelBytes);
}

// Where a PNG file's end chunk ends, walking the chunk heads; the file's size when there is none
// before the most that may be held, and the start of the first chunk that is not one (its type not
// four letters), as a reader stops there.
qint64 PngEnd(int fd, qint64 fileSize) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    qint64 at = 8;
    char chunk[8];
    while (at < fileSize && at <= kMaxHeldBytes) {
        if (ReadAt(fd, chunk, 8, at) < 8) return fileSize;
        if (!std::all_of(chunk + 4, chunk + 8, letter)) return at;
        const qint64 length = qint64(std::uint8_t(chunk[0])) << 24 | std::uint8_t(chunk[1]) << 16 |
                              std::uint8_t(chunk[2]) << 8 | std::uint8_t(chunk[3]);
        at += 12 + length;
        if (QByteArrayView(chunk + 4, 4) == "IEND") return std::min(at, fileSize);
    }
    return fileSize;
}

}  // namespace

qint64 MaxHeldPictureBytes() { return std::min(kMaxHeldBytes, DecodeMemoryBudget() / 2); }

PictureFailure ReadPictureFile(const QString& path, QByteArray& bytes) {
    bytes.clear();
    if (path.isEmpty()) return PictureFailure::Unreadable;
    // Regular files only, opened without blocking; the size is bounded below, by what the picture uses.
    QFile opened;
    if (OpenRegularFile(opened, path, std::numeric_limits<qint64>::max()) != RegularFileError::None)
        return PictureFailure::Unreadable;
    const int fd = opened.handle();
    const qint64 fileSize = opened.size();
    QByteArray head(std::min(kHeadBytes, fileSize), Qt::Uninitialized);
    head.truncate(ReadAt(fd, head.data(), head.size(), 0));
    qint64 usable = fileSize;
    switch (DetectPictureFormat(head)) {
        case PictureFormat::None: return PictureFailure::NotAPicture;
        case PictureFormat::Bmp: usable = BmpEnd(head, fileSize); break;
        case PictureFormat::Png: usable = PngEnd(fd, fileSize); break;
        default: break;
    }
    if (usable > MaxHeldPictureBytes()) return PictureFailure::TooLarge;
    QByteArray read(usable, Qt::Uninitialized);
    const qint64 got = ReadAt(fd, read.data(), usable, 0);
    if (got < usable) {
        read.truncate(got);
        read.squeeze();
    }
    bytes = std::move(read);
    return PictureFailure::None;
}

}  // namespace vantrel
