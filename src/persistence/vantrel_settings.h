#pragma once

#include "persistence/color_ref.h"
#include "persistence/log_font.h"

#include <QString>

#include <cstdint>

namespace vantrel {

class ProfileStore;

// Every user setting, each a field named like its stored value, in the order they are read and
// written. Defaults are those of a fresh installation.
class CVantrelSettings {
public:
    static constexpr const char* Section = "Config";

    std::int32_t SlideSecInterva = 3;  // seconds between slides; 0 acts as 1
    std::int32_t LoadPicsToMem = 0;    // 0 none, 1 preload next, 2 all at load time
    std::int32_t SeekSubDirs = 0;
    std::int32_t AutoHide = 0;
    QString PreviewLoadDir;
    std::int32_t StretchPics = 1;
    std::int32_t ExitQuestion = 1;
    std::int32_t ShowLoadOnStart = 1;
    std::int32_t WantBMP = 1;
    std::int32_t WantJPG = 1;
    std::int32_t WantGIF = 1;
    std::int32_t WantPNG = 1;
    std::int32_t WantICO = 1;
    std::int32_t WantTIF = 1;
    std::int32_t WantWMF = 1;
    std::int32_t WantEMF = 1;
    std::int32_t WantExif = 1;
    std::int32_t SortType = 0;  // 0 none, 1 path, 2 name, 3 date, 4 size, 5 random
    std::int32_t SortDesc = 0;
    std::int32_t ShowFileState = 1;  // 0 counter, 1 counter and name, 2 counter and path
    ColorRef BkColor = 0;
    ColorRef TextColor = 16776960;
    std::int32_t SlideSoundNr = 0;  // 0 none, 1..6 built-in, 7 own file
    QString SlideSoundFile;
    std::int32_t UseOptBkgndPaint = 1;
    std::int32_t HideMouseOnInactive = 1;
    std::int32_t AutoRunOnLoad = 1;
    std::int32_t ShowOpenOnStart = 0;
    std::int32_t InactiveMouseSec = 3;
    std::int32_t ShowLoadingText = 1;
    std::int32_t FindSeekSubDirs = 1;
    std::int32_t OutTextPlacement = 0;
    LogFont LfPicText = LogFont::DefaultCaptionFont();

    // Reads all settings; a missing value gives its default, a stored font that is not a full
    // record leaves the font as it is.
    void ReadSettings(ProfileStore& store);
    // Writes all settings; false when the store refused a value.
    bool WriteSettings(ProfileStore& store) const;

    // The two values of the same section outside the settings set.
    static QString ReadTempString(ProfileStore& store);
    static void WriteTempString(ProfileStore& store, const QString& value);
    static QString ReadFindPlacement(ProfileStore& store);
    static void WriteFindPlacement(ProfileStore& store, const QString& value);
};

}  // namespace vantrel
