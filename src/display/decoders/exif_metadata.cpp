#include "display/decoders/exif_metadata.h"

#include <libexif/exif-data.h>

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

}  // namespace

std::uint32_t ExifPropertySize(const QByteArray& bytes, PictureFormat format) {
    if (format != PictureFormat::Jpeg) return 0;
    std::unique_ptr<ExifData, ExifDataRelease> data(exif_data_new());
    if (!data) return 0;
    // Count what the file holds: no mandatory tags made up, no unknown tags dropped.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    // libexif walks the markers to the APP1 block itself and reads nothing else.
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                        static_cast<unsigned int>(std::min<qsizetype>(bytes.size(), UINT_MAX)));
    Tally tally;
    exif_data_foreach_content(data.get(), CountContent, &tally);
    if (tally.entries == 0) return 0;
    // Pointers to the Exif, GPS and interoperability directories are items of their own.
    for (const ExifIfd ifd : {EXIF_IFD_EXIF, EXIF_IFD_GPS, EXIF_IFD_INTEROPERABILITY})
        if (data->ifd[ifd] && data->ifd[ifd]->count > 0) tally.bytes += kPropertyItemBytes + 4;
    if (data->data && data->size > 0) tally.bytes += kPropertyItemBytes + data->size;
    return tally.bytes > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(tally.bytes);
}

}  // namespace vantrel
