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

}  // namespace

ExifFacts ReadExifFacts(const QByteArray& bytes, PictureFormat format) {
    if (format != PictureFormat::Jpeg) return {};
    std::unique_ptr<ExifData, ExifDataRelease> data(exif_data_new());
    if (!data) return {};
    // Count what the file holds: no mandatory tags made up, no unknown tags dropped.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    // libexif walks the markers to the APP1 block itself and reads nothing else.
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                        static_cast<unsigned int>(std::min<qsizetype>(bytes.size(), UINT_MAX)));
    ExifFacts facts;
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
