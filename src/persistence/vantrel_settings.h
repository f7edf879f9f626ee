#pragma once

#include "base/setting_values.h"
#include "base/text_placement.h"
#include "persistence/color_ref.h"
#include "persistence/log_font.h"

#include <QString>

#include <cstdint>

namespace vantrel {

class ProfileStore;

// Every user setting, each a field named like its stored value, in the order they are read and
// written. The settings table (vantrel_settings.cpp) is the one place for each default and range:
// a new object holds the defaults, and a stored number is brought into its range when read.
class CVantrelSettings {
public:
    static constexpr const char* Section = "Config";
    // The longest slide interval and pointer idle time, in seconds: a day.
    static constexpr std::int32_t MaxSeconds = 24 * 60 * 60;

    CVantrelSettings();

    std::int32_t SlideSecInterva;  // seconds between slides, 0..MaxSeconds; 0 acts as 1
    std::int32_t LoadPicsToMem;    // MemoryMode
    std::int32_t SeekSubDirs;
    std::int32_t AutoHide;
    QString PreviewLoadDir;
    std::int32_t StretchPics;
    std::int32_t ExitQuestion;
    std::int32_t ShowLoadOnStart;
    std::int32_t WantBMP;
    std::int32_t WantJPG;
    std::int32_t WantGIF;
    std::int32_t WantPNG;
    std::int32_t WantICO;
    std::int32_t WantTIF;
    std::int32_t WantWMF;
    std::int32_t WantEMF;
    std::int32_t WantExif;
    std::int32_t SortType;  // SortType
    std::int32_t SortDesc;
    std::int32_t ShowFileState;  // StatusMode
    ColorRef BkColor;
    ColorRef TextColor;
    std::int32_t SlideSoundNr;  // SlideSound
    QString SlideSoundFile;
    std::int32_t UseOptBkgndPaint;
    std::int32_t HideMouseOnInactive;
    std::int32_t AutoRunOnLoad;
    std::int32_t ShowOpenOnStart;
    std::int32_t InactiveMouseSec;  // 0..MaxSeconds
    std::int32_t ShowLoadingText;
    std::int32_t FindSeekSubDirs;
    TextPlacement OutTextPlacement;
    LogFont LfPicText;
    std::int32_t WantWEBP;
    std::int32_t WantSVG;
    std::int32_t WantHEIC;  // .heic, .heif and .hif
    std::int32_t WantAVIF;
    std::int32_t WantJXL;
    std::int32_t ExifOrientation;  // 1: pictures are turned as their stored orientation says
    std::int32_t TransitionMs;     // cross-fade length between pictures, transition::FadeLength
    std::int32_t ShowScreen;       // 0: the screen of the pointer at start; n: the n-th screen

    // Reads all settings; a missing value gives its default, a stored number outside its range
    // gives the nearest end of the range (a switch: any number but 0 is on), a stored font that is
    // not a full record leaves the font as it is.
    void ReadSettings(ProfileStore& store);
    // Writes all settings in one save of the store; false when the store did not keep them.
    bool WriteSettings(ProfileStore& store) const;

    // Brings every number into its range, as reading does (for values set from elsewhere).
    void ClampToRanges();
    // `value` brought into the range of the integer setting `member`.
    static std::int32_t Clamped(std::int32_t CVantrelSettings::*member, std::int64_t value);

    // The two values of the same section outside the settings set.
    static QString ReadTempString(ProfileStore& store);
    static void WriteTempString(ProfileStore& store, const QString& value);
    static QString ReadFindPlacement(ProfileStore& store);
    static void WriteFindPlacement(ProfileStore& store, const QString& value);
};

}  // namespace vantrel
