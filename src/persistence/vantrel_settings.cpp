#include "persistence/vantrel_settings.h"

#include "platform/profile_store.h"

#include <array>
#include <variant>

namespace vantrel {

namespace {

using S = CVantrelSettings;

// The kind of each stored value comes with its field: integers and colours are 32-bit numbers,
// texts are strings, the font is its raw record.
struct IntegerField {
    std::int32_t S::*member;
    std::int32_t defaultValue;
};
struct ColourField {
    ColorRef S::*member;
    ColorRef defaultValue;
};
struct TextField {
    QString S::*member;
    const char* defaultValue;
};
// No default: a missing or malformed record leaves the font as it is.
struct FontField {
    LogFont S::*member;
};

struct Setting {
    const char* name;
    std::variant<IntegerField, ColourField, TextField, FontField> field;
};

// All settings, in the order they are read and written.
constexpr std::array<Setting, 33> Settings{{
    {"SlideSecInterva", IntegerField{&S::SlideSecInterva, 3}},
    {"LoadPicsToMem", IntegerField{&S::LoadPicsToMem, 0}},
    {"SeekSubDirs", IntegerField{&S::SeekSubDirs, 0}},
    {"AutoHide", IntegerField{&S::AutoHide, 0}},
    {"PreviewLoadDir", TextField{&S::PreviewLoadDir, ""}},
    {"StretchPics", IntegerField{&S::StretchPics, 1}},
    {"ExitQuestion", IntegerField{&S::ExitQuestion, 1}},
    {"ShowLoadOnStart", IntegerField{&S::ShowLoadOnStart, 1}},
    {"WantBMP", IntegerField{&S::WantBMP, 1}},
    {"WantJPG", IntegerField{&S::WantJPG, 1}},
    {"WantGIF", IntegerField{&S::WantGIF, 1}},
    {"WantPNG", IntegerField{&S::WantPNG, 1}},
    {"WantICO", IntegerField{&S::WantICO, 1}},
    {"WantTIF", IntegerField{&S::WantTIF, 1}},
    {"WantWMF", IntegerField{&S::WantWMF, 1}},
    {"WantEMF", IntegerField{&S::WantEMF, 1}},
    {"WantExif", IntegerField{&S::WantExif, 1}},
    {"SortType", IntegerField{&S::SortType, 0}},
    {"SortDesc", IntegerField{&S::SortDesc, 0}},
    {"ShowFileState", IntegerField{&S::ShowFileState, 1}},
    {"BkColor", ColourField{&S::BkColor, 0}},
    {"TextColor", ColourField{&S::TextColor, 16776960}},
    {"SlideSoundNr", IntegerField{&S::SlideSoundNr, 0}},
    {"SlideSoundFile", TextField{&S::SlideSoundFile, ""}},
    {"UseOptBkgndPaint", IntegerField{&S::UseOptBkgndPaint, 1}},
    {"HideMouseOnInactive", IntegerField{&S::HideMouseOnInactive, 1}},
    {"AutoRunOnLoad", IntegerField{&S::AutoRunOnLoad, 1}},
    {"ShowOpenOnStart", IntegerField{&S::ShowOpenOnStart, 0}},
    {"InactiveMouseSec", IntegerField{&S::InactiveMouseSec, 3}},
    {"ShowLoadingText", IntegerField{&S::ShowLoadingText, 1}},
    {"FindSeekSubDirs", IntegerField{&S::FindSeekSubDirs, 1}},
    {"OutTextPlacement", IntegerField{&S::OutTextPlacement, 0}},
    {"LfPicText", FontField{&S::LfPicText}},
}};

template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for compilers that do not deduce aggregate templates (clang 14).
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

void CVantrelSettings::ReadSettings(ProfileStore& store) {
    const QString section = QString::fromLatin1(Section);
    for (const Setting& setting : Settings) {
        const QString name = QString::fromLatin1(setting.name);
        std::visit(
            Overloaded{
                [&](const IntegerField& f) { this->*f.member = store.GetProfileInt(section, name, f.defaultValue); },
                [&](const ColourField& f) {
                    const int stored = store.GetProfileInt(section, name, static_cast<int>(f.defaultValue));
                    this->*f.member = static_cast<ColorRef>(stored);
                },
                [&](const TextField& f) {
                    this->*f.member = store.GetProfileString(section, name, QString::fromUtf8(f.defaultValue));
                },
                [&](const FontField& f) {
                    if (const auto bytes = store.GetProfileBinary(section, name)) {
                        if (const auto font = LogFont::FromBytes(*bytes)) this->*f.member = *font;
                    }
                },
            },
            setting.field);
    }
}

bool CVantrelSettings::WriteSettings(ProfileStore& store) const {
    const QString section = QString::fromLatin1(Section);
    bool written = true;
    for (const Setting& setting : Settings) {
        const QString name = QString::fromLatin1(setting.name);
        const bool ok =
            std::visit(Overloaded{
                           [&](const IntegerField& f) { return store.WriteProfileInt(section, name, this->*f.member); },
                           [&](const ColourField& f) {
                               return store.WriteProfileInt(section, name, static_cast<int>(this->*f.member));
                           },
                           [&](const TextField& f) { return store.WriteProfileString(section, name, this->*f.member); },
                           [&](const FontField& f) {
                               return store.WriteProfileBinary(section, name, (this->*f.member).ToBytes());
                           },
                       },
                       setting.field);
        written = ok && written;
    }
    return written;
}

QString CVantrelSettings::ReadTempString(ProfileStore& store) {
    return store.GetProfileString(Section, QStringLiteral("TempString"), QString());
}
void CVantrelSettings::WriteTempString(ProfileStore& store, const QString& value) {
    store.WriteProfileString(Section, QStringLiteral("TempString"), value);
}
QString CVantrelSettings::ReadFindPlacement(ProfileStore& store) {
    return store.GetProfileString(Section, QStringLiteral("FindPlacement"), QString());
}
void CVantrelSettings::WriteFindPlacement(ProfileStore& store, const QString& value) {
    store.WriteProfileString(Section, QStringLiteral("FindPlacement"), value);
}

}  // namespace vantrel
