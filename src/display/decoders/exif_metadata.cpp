#include "display/decoders/exif_metadata.h"

#include <libexif/exif-data.h>

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <memory>

namespace vantrel {

namespace {

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

struct Tally {
    std::uint64_t bytes = 0;
    std::uint32_t entries = 0;
};

void CountContent(ExifContent* content, void* user) {
    auto* tally = static_cast<Tally*>(user);
    for (unsigned int i = 0; i < content->count; ++i) {
        tally->bytes += kPropertyItemBytes + content->entries[i]->size;
        ++tally->entries;
    }
}

// The property-buffer size of a loaded Exif block (see ExifPropertySize).
std::uint32_t PropertySize(ExifData* data) {
    Tally tally;
    exif_data_foreach_content(data, CountContent, &tally);
    if (tally.entries == 0) return 0;
    // Pointers to the Exif, GPS and interoperability directories are items of their own.
    for (const ExifIfd ifd : {EXIF_IFD_EXIF, EXIF_IFD_GPS, EXIF_IFD_INTEROPERABILITY})
        if (data->ifd[ifd] && data->ifd[ifd]->count > 0) tally.bytes += kPropertyItemBytes + 4;
    if (data->data && data->size > 0) tally.bytes += kPropertyItemBytes + data->size;
    return tally.bytes > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(tally.bytes);
}

// "YYYY:MM:DD HH:MM:SS" as Exif stores a date, shown as "YYYY-MM-DD HH:MM"; empty when it is not
// of that form (cameras without a clock write blanks or zeros).
QString DateText(const ExifEntry* entry) {
    if (!entry || entry->format != EXIF_FORMAT_ASCII || entry->size < 16) return {};
    const QString raw = QString::fromLatin1(reinterpret_cast<const char*>(entry->data), 16);
    static const QRegularExpression form(QStringLiteral("^(\\d{4}):(\\d{2}):(\\d{2}) (\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(raw);
    if (!match.hasMatch() || match.captured(1) == QLatin1String("0000")) return {};
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(match.captured(1), match.captured(2), match.captured(3), match.captured(4), match.captured(5));
}

using ExifPointer = std::unique_ptr<ExifData, ExifDataRelease>;

// libexif's reading of `bytes`: a JPEG file (it walks the markers to the APP1 block itself and
// reads nothing else) or an Exif block with its header. Everything the block holds is kept: no
// mandatory tags made up, no unknown tags dropped.
ExifPointer Load(QByteArrayView bytes) {
    ExifPointer data(exif_data_new());
    if (!data) return data;
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<unsigned int>(std::min<qsizetype>(bytes.size(), UINT_MAX)));
    return data;
}

// The Orientation tag of the first image directory: one SHORT of 1..8, else upright.
int Orientation(ExifData* data) {
    const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2) return 1;
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data));
    return value >= 1 && value <= 8 ? value : 1;
}

std::uint32_t Be32(QByteArrayView b, qsizetype at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint8_t(b[at + 3]);
}
std::uint32_t Le32(QByteArrayView b, qsizetype at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// The eXIf chunk (placed before the pixels by the rules, after them by some writers).
QByteArrayView PngExifBlock(QByteArrayView bytes) {
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const qsizetype length = Be32(bytes, at);
        if (length < 0 || length > bytes.size() - at - 12) return {};
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (type == QByteArrayView("eXIf")) return bytes.sliced(at + 8, length);
        if (type == QByteArrayView("IEND")) return {};
        at += 12 + length;
    }
    return {};
}

// The EXIF chunk of an extended WebP file.
QByteArrayView WebPExifBlock(QByteArrayView bytes) {
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const qsizetype length = Le32(bytes, at + 4);
        if (length < 0 || length > bytes.size() - at - 8) return {};
        if (bytes.sliced(at, 4) == QByteArrayView("EXIF")) return bytes.sliced(at + 8, length);
        at += 8 + length + (length & 1);
    }
    return {};
}

constexpr char kExifHeader[] = "Exif\0\0";

}  // namespace

int ExifBlockOrientation(QByteArrayView block) {
    if (block.isEmpty()) return 1;
    const QByteArrayView header(kExifHeader, 6);
    if (block.startsWith(header)) {
        const ExifPointer data = Load(block);
        return data ? Orientation(data.get()) : 1;
    }
    // libexif takes a bare block only behind its header.
    QByteArray headed;
    headed.reserve(block.size() + 6);
    headed.append(header).append(block);
    const ExifPointer data = Load(headed);
    return data ? Orientation(data.get()) : 1;
}

ExifFacts ReadExifFacts(const QByteArray& bytes, PictureFormat format) {
    if (format == PictureFormat::Png || format == PictureFormat::WebP) {
        ExifFacts facts;
        facts.orientation =
            ExifBlockOrientation(format == PictureFormat::Png ? PngExifBlock(bytes) : WebPExifBlock(bytes));
        return facts;
    }
    if (format != PictureFormat::Jpeg) return {};
    const ExifPointer data = Load(bytes);
    if (!data) return {};
    ExifFacts facts;
    facts.orientation = Orientation(data.get());
    facts.propertySize = PropertySize(data.get());
    facts.dateTaken = DateText(exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL));
    if (facts.dateTaken.isEmpty())
        facts.dateTaken = DateText(exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_DATE_TIME));
    return facts;
}

std::uint32_t ExifPropertySize(const QByteArray& bytes, PictureFormat format) {
    return ReadExifFacts(bytes, format).propertySize;
}

}  // namespace vantrel
