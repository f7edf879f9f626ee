#pragma once

#include "display/decoders/picture_format.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel {

class CVantrelSettings;

// One type of picture file as the user chooses it: its Want setting, the extensions it takes and
// its check boxes in the options and find dialogs. PictureTypes() is the one list of them; the
// extension filter, the type boxes and the texts that name the formats all read it.
struct PictureType {
    // How texts name the format ("JPEG"); empty for a spelling that is no format of its own (.EXIF
    // files are JPEG pictures).
    const char* name;
    PictureFormat format;  // what its files hold
    std::int32_t CVantrelSettings::*want;
    const char* settingName;
    // In capitals, without the dot; within a type the longer spellings come first, so that a find
    // pattern loses ".JPEG" before ".JPE" could cut it. Unused places are empty.
    std::array<std::string_view, 4> extensions;
    const char* optionsLabel;
    int optionsId;
    const char* findLabel;
    int findId;
    const char* mimeTypes;  // as the desktop entry lists them, each followed by ';'

    // Its reader is built in (and, for the ones Qt and libheif load as plugins, present). A type
    // without one is never wanted, and its boxes are disabled.
    bool Available() const;
    // The type's spellings for a tool tip: ".jpeg .jfif .jpg .jpe".
    QString SpellingsText() const;
};

inline constexpr std::size_t PictureTypeCount = 14;
std::span<const PictureType, PictureTypeCount> PictureTypes();

// The longest extension any type takes.
inline constexpr std::size_t LongestExtension = 4;

// The type whose spellings hold the extension word (without its dot, case ignored); null for none.
const PictureType* PictureTypeOfExtension(QStringView extension);

// The names of the formats that are available, in table order, for texts.
QStringList AvailableFormatNames();

}  // namespace vantrel
