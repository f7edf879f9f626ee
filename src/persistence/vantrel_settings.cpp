/*
 * Moves user settings between an object's fields and one section of a profile store, driven by a
 * table that ties a stored name to a member pointer and a default. The kind of field held in a row
 * selects the rule for its value, and constructing, clamping, reading and writing each walk the
 * table and visit that kind. Reading and clamping bring numbers into range, while writing stores
 * the fields as they stand. A setting takes part in these passes only through its row. Two further
 * strings of the same section bypass the table.
 */
#include "persistence/vantrel_settings.h"

#include "platform/profile_store.h"

#include <algorithm>
#include <array>
#include <limits>
#include <variant>

namespace vantrel {

namespace {

using S = CVantrelSettings;

// The kind of each stored value comes with its field: integers, switches and colours are 32-bit
// numbers, texts are strings, the font is its raw record.
struct IntegerField {
    // A pointer to member names the field without naming an object, so one constant table serves
    // every settings object through `settings.*f.member`.
    std::int32_t S::*member;
    std::int32_t defaultValue;
    std::int32_t min;
    std::int32_t max;
};
// 0 off, 1 on; any other stored number counts as on, as every reader of a switch takes it.
struct SwitchField {
    // The member has the same type as an integer setting's, so only the separate struct selects
    // the switch rule. A range of 0 to 1 would turn a stored -1 into 0, while a switch turns it
    // into 1.
    std::int32_t S::*member;
    std::int32_t defaultValue;
};
// Red, green and blue in the three low bytes; the top byte is 0.
struct ColourField {
    ColorRef S::*member;
    ColorRef defaultValue;
};
struct TextField {
    QString S::*member;
    // Plain characters keep the table constexpr; the QString is made from them, as UTF-8, each
    // time the default is needed.
    const char* defaultValue;
};
// A stored font that is missing or malformed leaves the font as it is.
struct FontField {
    LogFont S::*member;
    // A function instead of a value, because building the default font converts a QString and
    // cannot be done at compile time.
    LogFont (*defaultValue)();
};

// `name` is the key in the store: after a rename, a value saved under the old key is no longer
// found and the default takes its place.
struct Setting {
    const char* name;
    std::variant<IntegerField, SwitchField, ColourField, TextField, FontField> field;
};

// Drops the top byte, so a stored -1, which is 0xffffffff, becomes 0x00ffffff: white.
constexpr ColorRef ColourMask = 0x00ffffff;

// All settings, in the order they are read and written, with their defaults and ranges.
constexpr std::array<Setting, 40> Settings{{
    {"SlideSecInterva", IntegerField{&S::SlideSecInterva, 3, 0, S::MaxSeconds}},
    {"LoadPicsToMem", IntegerField{&S::LoadPicsToMem, memory_mode::None, memory_mode::None, memory_mode::AllAtLoad}},
    {"SeekSubDirs", SwitchField{&S::SeekSubDirs, 0}},
    {"AutoHide", SwitchField{&S::AutoHide, 0}},
    {"PreviewLoadDir", TextField{&S::PreviewLoadDir, ""}},
    {"StretchPics", SwitchField{&S::StretchPics, 1}},
    {"ExitQuestion", SwitchField{&S::ExitQuestion, 1}},
    {"ShowLoadOnStart", SwitchField{&S::ShowLoadOnStart, 1}},
    {"WantBMP", SwitchField{&S::WantBMP, 1}},
    {"WantJPG", SwitchField{&S::WantJPG, 1}},
    {"WantGIF", SwitchField{&S::WantGIF, 1}},
    {"WantPNG", SwitchField{&S::WantPNG, 1}},
    {"WantICO", SwitchField{&S::WantICO, 1}},
    {"WantTIF", SwitchField{&S::WantTIF, 1}},
    {"WantWMF", SwitchField{&S::WantWMF, 1}},
    {"WantEMF", SwitchField{&S::WantEMF, 1}},
    {"WantExif", SwitchField{&S::WantExif, 1}},
    {"SortType", IntegerField{&S::SortType, sort_type::None, sort_type::None, sort_type::Random}},
    {"SortDesc", SwitchField{&S::SortDesc, 0}},
    {"ShowFileState",
     IntegerField{&S::ShowFileState, status_mode::CounterAndName, status_mode::Counter, status_mode::NameAndFacts}},
    {"BkColor", ColourField{&S::BkColor, 0}},
    {"TextColor", ColourField{&S::TextColor, 16776960}},
    {"SlideSoundNr", IntegerField{&S::SlideSoundNr, slide_sound::None, slide_sound::None, slide_sound::OwnFile}},
    {"SlideSoundFile", TextField{&S::SlideSoundFile, ""}},
    {"UseOptBkgndPaint", SwitchField{&S::UseOptBkgndPaint, 1}},
    {"HideMouseOnInactive", SwitchField{&S::HideMouseOnInactive, 1}},
    {"AutoRunOnLoad", SwitchField{&S::AutoRunOnLoad, 1}},
    {"ShowOpenOnStart", SwitchField{&S::ShowOpenOnStart, 0}},
    {"InactiveMouseSec", IntegerField{&S::InactiveMouseSec, 3, 0, S::MaxSeconds}},
    {"ShowLoadingText", SwitchField{&S::ShowLoadingText, 1}},
    {"FindSeekSubDirs", SwitchField{&S::FindSeekSubDirs, 1}},
    {"OutTextPlacement",
     IntegerField{&S::OutTextPlacement, placement::TopLeft, placement::TopLeft, placement::BottomRight}},
    {"LfPicText", FontField{&S::LfPicText, &LogFont::DefaultCaptionFont}},
    {"WantWEBP", SwitchField{&S::WantWEBP, 1}},
    {"WantSVG", SwitchField{&S::WantSVG, 1}},
    {"WantHEIC", SwitchField{&S::WantHEIC, 1}},
    {"WantAVIF", SwitchField{&S::WantAVIF, 1}},
    {"WantJXL", SwitchField{&S::WantJXL, 1}},
    {"ExifOrientation", SwitchField{&S::ExifOrientation, 1}},
    {"TransitionMs", IntegerField{&S::TransitionMs, transition::None, transition::None, transition::MaxMs}},
}};

// Inherits from several lambdas and merges their call operators into one overload set, so
// std::visit picks the handler by the kind of field. A new kind added to the variant does not
// compile until each visit handles it.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for compilers that do not deduce aggregate templates (clang 14).
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Takes 64 bits so that a large value is clamped before it is narrowed. With the slide interval's
// range of 0 to 86400, 100000 gives 86400 and -5 gives 0.
std::int32_t InRange(const IntegerField& f, std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, f.min, f.max));
}
std::int32_t AsSwitch(std::int64_t value) { return value != 0 ? 1 : 0; }

// Each default and each range once, for the fields of one object.
void Apply(S& settings, const Setting& setting, bool defaults) {
    // With `defaults` set, the field's old value is overwritten; otherwise it is normalised in
    // place. Texts and fonts have no range, so they change only in the first case.
    std::visit(Overloaded{
                   [&](const IntegerField& f) {
                       settings.*f.member = defaults ? f.defaultValue : InRange(f, settings.*f.member);
                   },
                   [&](const SwitchField& f) {
                       settings.*f.member = defaults ? f.defaultValue : AsSwitch(settings.*f.member);
                   },
                   [&](const ColourField& f) {
                       settings.*f.member = (defaults ? f.defaultValue : settings.*f.member) & ColourMask;
                   },
                   [&](const TextField& f) {
                       if (defaults) settings.*f.member = QString::fromUtf8(f.defaultValue);
                   },
                   [&](const FontField& f) {
                       if (defaults) settings.*f.member = f.defaultValue();
                   },
               },
               setting.field);
}

}  // namespace

// The number fields have no initialisers in the class, so a field gets its first value here,
// through its row. The font set here is also what remains when reading finds no usable stored one.
CVantrelSettings::CVantrelSettings() {
    for (const Setting& setting : Settings) Apply(*this, setting, true);
}

// Running this twice gives the same result as running it once, since a value already in range is
// kept.
void CVantrelSettings::ClampToRanges() {
    for (const Setting& setting : Settings) Apply(*this, setting, false);
}

// Finds the row by comparing member pointers and needs no settings object. For example, `SortDesc`
// with the value 7 matches a switch row and gives 1.
std::int32_t CVantrelSettings::Clamped(std::int32_t CVantrelSettings::*member, std::int64_t value) {
    for (const Setting& setting : Settings) {
        // get_if gives null when the row holds another kind, so that test must come before
        // `member` is compared.
        if (const auto* f = std::get_if<IntegerField>(&setting.field); f && f->member == member)
            return InRange(*f, value);
        if (const auto* f = std::get_if<SwitchField>(&setting.field); f && f->member == member) return AsSwitch(value);
    }
    // A member without an integer or switch row is limited only to what 32 bits can hold, so
    // 3000000000 gives 2147483647 instead of wrapping to a negative number.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void CVantrelSettings::ReadSettings(ProfileStore& store) {
    const QString section = QString::fromLatin1(Section);
    // Declared before the loop so that it lives until the function returns and spans all the
    // reads.
    const ProfileBatch batch(store);
    for (const Setting& setting : Settings) {
        const QString name = QString::fromLatin1(setting.name);
        std::visit(Overloaded{
                       [&](const IntegerField& f) {
                           // The default passes through the same clamp as a stored number, so a
                           // row's default must lie within its own range to survive.
                           this->*f.member = InRange(f, store.GetProfileInt(section, name, f.defaultValue));
                       },
                       [&](const SwitchField& f) {
                           this->*f.member = AsSwitch(store.GetProfileInt(section, name, f.defaultValue));
                       },
                       [&](const ColourField& f) {
                           // The store deals in signed numbers, so the colour goes through int and
                           // back to unsigned before the mask removes the top byte.
                           const int stored = store.GetProfileInt(section, name, static_cast<int>(f.defaultValue));
                           this->*f.member = static_cast<ColorRef>(stored) & ColourMask;
                       },
                       [&](const TextField& f) {
                           this->*f.member = store.GetProfileString(section, name, QString::fromUtf8(f.defaultValue));
                       },
                       [&](const FontField& f) {
                           // Two things can fail here: the value may be absent, or its length may
                           // differ from the 60 bytes of a record. Either way the field keeps what
                           // it held, so reading into an object already in use keeps its current
                           // font and does not return to the default.
                           if (const auto bytes = store.GetProfileBinary(section, name)) {
                               if (const auto font = LogFont::FromBytes(*bytes)) this->*f.member = *font;
                           }
                       },
                   },
                   setting.field);
    }
}

// Nothing is clamped on the way out; a caller that has set fields directly and wants them in range
// calls ClampToRanges first.
bool CVantrelSettings::WriteSettings(ProfileStore& store) const {
    const QString section = QString::fromLatin1(Section);
    ProfileBatch batch(store);
    for (const Setting& setting : Settings) {
        const QString name = QString::fromLatin1(setting.name);
        std::visit(
            Overloaded{
                [&](const IntegerField& f) { store.WriteProfileInt(section, name, this->*f.member); },
                [&](const SwitchField& f) { store.WriteProfileInt(section, name, this->*f.member); },
                [&](const ColourField& f) { store.WriteProfileInt(section, name, static_cast<int>(this->*f.member)); },
                [&](const TextField& f) { store.WriteProfileString(section, name, this->*f.member); },
                [&](const FontField& f) { store.WriteProfileBinary(section, name, (this->*f.member).ToBytes()); },
            },
            setting.field);
    }
    // Ended explicitly because the outcome is this function's return value, which a destructor
    // could not supply.
    return batch.End();
}

// The fallback is an empty string, so a caller cannot tell a missing value from one stored empty.
QString CVantrelSettings::ReadTempString(ProfileStore& store) {
    return store.GetProfileString(Section, QStringLiteral("TempString"), QString());
}
void CVantrelSettings::WriteTempString(ProfileStore& store, const QString& value) {
    store.WriteProfileString(Section, QStringLiteral("TempString"), value);
}
// Like the temporary string, this is no field of the object, so ReadSettings and WriteSettings
// neither load nor save it.
QString CVantrelSettings::ReadFindPlacement(ProfileStore& store) {
    return store.GetProfileString(Section, QStringLiteral("FindPlacement"), QString());
}
void CVantrelSettings::WriteFindPlacement(ProfileStore& store, const QString& value) {
    store.WriteProfileString(Section, QStringLiteral("FindPlacement"), value);
}

}  // namespace vantrel
