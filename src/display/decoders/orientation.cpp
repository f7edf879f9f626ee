#include "display/decoders/orientation.h"

#include <QTransform>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel {

namespace {

std::atomic<bool> orientationApplied{true};

std::uint16_t Be16(QByteArrayView b, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) << 8 | static_cast<std::uint8_t>(b[at + 1]));
}
std::uint32_t Be32(QByteArrayView b, qsizetype at) {
    return static_cast<std::uint32_t>(Be16(b, at)) << 16 | Be16(b, at + 2);
}
std::uint32_t Le32(QByteArrayView b, qsizetype at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// An Exif block may start with its "Exif\0\0" header or right with the TIFF structure.
int ExifBlockOrientation(QByteArrayView block) {
    if (block.startsWith(QByteArrayView("Exif\0\0", 6))) block = block.sliced(6);
    return TiffOrientation(block);
}

// The APP1 Exif segment, before the first scan.
int JpegOrientation(QByteArrayView bytes) {
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<std::uint8_t>(bytes[at]) != 0xFF) return kUpright;
        const auto marker = static_cast<std::uint8_t>(bytes[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return kUpright;  // start of scan, end of picture
        const qsizetype length = Be16(bytes, at + 2);
        if (length < 2 || at + 2 + length > bytes.size()) return kUpright;
        const QByteArrayView payload = bytes.sliced(at + 4, length - 2);
        if (marker == 0xE1 && payload.startsWith(QByteArrayView("Exif\0\0", 6))) return ExifBlockOrientation(payload);
        at += 2 + length;
    }
    return kUpright;
}

// The eXIf chunk (placed before the pixels by the rules, after them by some writers).
int PngOrientation(QByteArrayView bytes) {
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const qsizetype length = Be32(bytes, at);
        if (length < 0 || length > bytes.size() - at - 12) return kUpright;
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (type == QByteArrayView("eXIf")) return ExifBlockOrientation(bytes.sliced(at + 8, length));
        if (type == QByteArrayView("IEND")) return kUpright;
        at += 12 + length;
    }
    return kUpright;
}

// The EXIF chunk of an extended WebP file.
int WebPOrientation(QByteArrayView bytes) {
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const qsizetype length = Le32(bytes, at + 4);
        if (length < 0 || length > bytes.size() - at - 8) return kUpright;
        if (bytes.sliced(at, 4) == QByteArrayView("EXIF")) return ExifBlockOrientation(bytes.sliced(at + 8, length));
        at += 8 + length + (length & 1);
    }
    return kUpright;
}

// Reads the stored pixels with the format's decoder and hands them on upright.
class OrientedDecoder final : public PictureDecoder {
public:
    OrientedDecoder(const PictureDecoder& stored, int orientation) : stored(stored), orientation(orientation) {}

    QSize ReadSize(const QByteArray& bytes) const override {
        const QSize size = stored.ReadSize(bytes);
        return size.isValid() ? OrientedSize(size, orientation) : size;
    }
    QImage Render(const QByteArray& bytes, QSize natural, QSize target) const override {
        return Upright(stored.Render(bytes, OrientedSize(natural, orientation), OrientedSize(target, orientation)),
                       orientation);
    }
    QImage RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool) const override {
        return Upright(
            stored.RenderPooled(bytes, OrientedSize(natural, orientation), OrientedSize(target, orientation), pool),
            orientation);
    }
    bool IsReentrant() const override { return stored.IsReentrant(); }
    PictureFailure ExplainFailure(const QByteArray& bytes, QSize natural) const override {
        return stored.ExplainFailure(bytes, natural.isValid() ? OrientedSize(natural, orientation) : natural);
    }

    const PictureDecoder& stored;
    const int orientation;
};

const PictureDecoder* Oriented(const PictureDecoder& stored, int orientation) {
    // Stateless like the decoders they wrap: one per decoder and orientation serves every picture,
    // made when first needed and kept for the program's life.
    static std::mutex guard;
    static std::vector<std::unique_ptr<OrientedDecoder>> made;
    const std::lock_guard lock(guard);
    for (const auto& decoder : made)
        if (&decoder->stored == &stored && decoder->orientation == orientation) return decoder.get();
    made.push_back(std::make_unique<OrientedDecoder>(stored, orientation));
    return made.back().get();
}

}  // namespace

int TiffOrientation(QByteArrayView tiff) {
    if (tiff.size() < 8) return kUpright;
    const bool big = tiff.startsWith("MM");
    if (!big && !tiff.startsWith("II")) return kUpright;
    const auto u16 = [&](qsizetype at) {
        const auto a = static_cast<std::uint8_t>(tiff[at]), b = static_cast<std::uint8_t>(tiff[at + 1]);
        return static_cast<std::uint16_t>(big ? a << 8 | b : b << 8 | a);
    };
    const auto u32 = [&](qsizetype at) {
        return big ? static_cast<std::uint32_t>(u16(at)) << 16 | u16(at + 2)
                   : static_cast<std::uint32_t>(u16(at + 2)) << 16 | u16(at);
    };
    if (u16(2) != 42) return kUpright;
    const qint64 directory = u32(4);
    if (directory < 8 || directory + 2 > tiff.size()) return kUpright;
    const int entries = u16(directory);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12 * qint64(i);
        if (entry + 12 > tiff.size()) break;
        if (u16(entry) != 0x0112) continue;
        // One SHORT, held in the entry itself.
        if (u16(entry + 2) != 3 || u32(entry + 4) < 1) return kUpright;
        const int value = u16(entry + 8);
        return value >= 1 && value <= 8 ? value : kUpright;
    }
    return kUpright;
}

int StoredOrientation(QByteArrayView bytes, PictureFormat format) {
    switch (format) {
        case PictureFormat::Jpeg: return JpegOrientation(bytes);
        case PictureFormat::Tiff: return TiffOrientation(bytes);
        case PictureFormat::Png: return PngOrientation(bytes);
        case PictureFormat::WebP: return WebPOrientation(bytes);
        default: return kUpright;
    }
}

void SetStoredOrientationApplied(bool applied) { orientationApplied.store(applied); }
bool StoredOrientationApplied() { return orientationApplied.load(); }

QSize OrientedSize(QSize size, int orientation) { return orientation >= 5 ? size.transposed() : size; }

QImage Upright(const QImage& stored, int orientation) {
    if (stored.isNull()) return stored;
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
        case 2: return stored.mirrored(true, false);
        case 3: return stored.mirrored(true, true);
        case 4: return stored.mirrored(false, true);
        case 5: return stored.mirrored(false, true).transformed(quarter);
        case 6: return stored.transformed(quarter);
        case 7: return stored.mirrored(true, false).transformed(quarter);
        case 8: return stored.transformed(QTransform().rotate(270));
        default: return stored;
    }
}

const PictureDecoder* UprightDecoder(const QByteArray& bytes, PictureFormat format) {
    const PictureDecoder* decoder = PictureDecoder::ForFormat(format);
    if (!decoder || !StoredOrientationApplied()) return decoder;
    const int orientation = StoredOrientation(bytes, format);
    return orientation == kUpright ? decoder : Oriented(*decoder, orientation);
}

}  // namespace vantrel
