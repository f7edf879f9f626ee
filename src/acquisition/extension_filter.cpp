#include "acquisition/extension_filter.h"

#include "persistence/vantrel_settings.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace vantrel {

namespace {

struct WantedWord {
    std::int32_t CVantrelSettings::*setting;
    std::string_view word;  // in capitals
};

// Each picture type's setting and the extension words it accepts ("TIFF" is not one of them).
constexpr WantedWord WantedWords[] = {
    {&CVantrelSettings::WantBMP, "BMP"},   {&CVantrelSettings::WantJPG, "JPG"}, {&CVantrelSettings::WantJPG, "JPEG"},
    {&CVantrelSettings::WantGIF, "GIF"},   {&CVantrelSettings::WantPNG, "PNG"}, {&CVantrelSettings::WantICO, "ICO"},
    {&CVantrelSettings::WantTIF, "TIF"},   {&CVantrelSettings::WantWMF, "WMF"}, {&CVantrelSettings::WantEMF, "EMF"},
    {&CVantrelSettings::WantExif, "EXIF"},
};

constexpr size_t LongestWord = 4;
static_assert(std::all_of(std::begin(WantedWords), std::end(WantedWords),
                          [](const WantedWord& wanted) { return wanted.word.size() <= LongestWord; }));

char UpperAscii(char16_t c) { return static_cast<char>(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c); }

}  // namespace

bool IsWantedExtension(const CVantrelSettings& settings, QStringView extension) {
    while (extension.startsWith(u'.')) extension = extension.mid(1);
    // Most extensions are short ASCII words: compared in capitals, without the general case folding
    // the others need.
    const bool ascii = std::all_of(extension.begin(), extension.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        const auto size = static_cast<size_t>(extension.size());
        if (size > LongestWord) return false;
        char upper[LongestWord] = {};
        for (size_t i = 0; i < size; ++i) upper[i] = UpperAscii(extension[static_cast<qsizetype>(i)].unicode());
        const std::string_view word(upper, size);
        return std::any_of(std::begin(WantedWords), std::end(WantedWords), [&](const WantedWord& wanted) {
            return settings.*wanted.setting != 0 && word == wanted.word;
        });
    }
    for (const WantedWord& wanted : WantedWords) {
        if (settings.*wanted.setting == 0) continue;
        const QLatin1String word(wanted.word.data(), static_cast<qsizetype>(wanted.word.size()));
        if (extension.compare(word, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QStringView ExtensionWord(QStringView text) {
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot < 0 ? text : text.mid(dot + 1);
}

}  // namespace vantrel
