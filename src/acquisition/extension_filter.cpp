#include "acquisition/extension_filter.h"

#include "persistence/vantrel_settings.h"

#include <cstdint>

namespace vantrel {

namespace {

struct WantedWord {
    std::int32_t CVantrelSettings::*setting;
    const char* word;
};

// Each picture type's setting and the extension words it accepts ("TIFF" is not one of them).
constexpr WantedWord WantedWords[] = {
    {&CVantrelSettings::WantBMP, "BMP"},   {&CVantrelSettings::WantJPG, "JPG"}, {&CVantrelSettings::WantJPG, "JPEG"},
    {&CVantrelSettings::WantGIF, "GIF"},   {&CVantrelSettings::WantPNG, "PNG"}, {&CVantrelSettings::WantICO, "ICO"},
    {&CVantrelSettings::WantTIF, "TIF"},   {&CVantrelSettings::WantWMF, "WMF"}, {&CVantrelSettings::WantEMF, "EMF"},
    {&CVantrelSettings::WantExif, "Exif"},
};

}  // namespace

bool IsWantedExtension(const CVantrelSettings& settings, QStringView extension) {
    while (extension.startsWith(u'.')) extension = extension.mid(1);
    for (const WantedWord& wanted : WantedWords) {
        if (settings.*wanted.setting == 0) continue;
        if (extension.compare(QLatin1String(wanted.word), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QStringView ExtensionWord(QStringView text) {
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot < 0 ? text : text.mid(dot + 1);
}

}  // namespace vantrel
