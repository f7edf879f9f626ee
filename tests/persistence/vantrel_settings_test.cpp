/*
 * Checks how the settings travel between memory and a profile store: defaults, names, kinds,
 * order, ranges and failures. The tests that compare values walk the Rows table, whose member
 * pointers let one loop reach fields of different types through std::visit. Scramble fills a
 * settings object with values unlike the defaults, a MemoryProfileStore stands in for the user's
 * store, and ReadBack works out what a stored number must become. Numbers are written as they are;
 * the limits are applied on reading. A new setting therefore needs a row at its place in the write
 * order and a change to the counts of 41.
 */
#include "persistence/vantrel_settings.h"

#include "support/memory_profile_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <variant>
#include <vector>

namespace vantrel {
namespace {

using S = CVantrelSettings;
using Kind = MemoryProfileStore::Kind;
using Field = std::variant<std::int32_t S::*, ColorRef S::*, QString S::*, LogFont S::*>;

// The stored settings as a user's store holds them: name, field, default and range (texts default
// to "", the font has its own checks; a range of 0..1 is a switch, where any number but 0 is on).
struct Row {
    const char* name;
    Field field;
    std::int64_t defaultNumber = 0;
    std::int64_t min = 0;
    // Zero marks a row without a number, which is a text or the font; the test of the int limits
    // skips such rows. A numeric row therefore needs a max above 0 to be tested there.
    std::int64_t max = 0;
};

constexpr std::int64_t Day = 86400;
// Serves both as the top of a colour's range and as the mask in ReadBack that drops the highest
// byte of a 32-bit value.
constexpr std::int64_t Colours = 0xffffff;

// The order counts: the recorded reads and writes are compared with these names from top to
// bottom.
const std::vector<Row> Rows = {
    {"SlideSecInterva", &S::SlideSecInterva, 3, 0, Day},
    {"LoadPicsToMem", &S::LoadPicsToMem, 0, 0, 2},
    {"SeekSubDirs", &S::SeekSubDirs, 0, 0, 1},
    {"AutoHide", &S::AutoHide, 0, 0, 1},
    {"PreviewLoadDir", &S::PreviewLoadDir},
    {"StretchPics", &S::StretchPics, 1, 0, 1},
    {"ExitQuestion", &S::ExitQuestion, 1, 0, 1},
    {"ShowLoadOnStart", &S::ShowLoadOnStart, 1, 0, 1},
    {"WantBMP", &S::WantBMP, 1, 0, 1},
    {"WantJPG", &S::WantJPG, 1, 0, 1},
    {"WantGIF", &S::WantGIF, 1, 0, 1},
    {"WantPNG", &S::WantPNG, 1, 0, 1},
    {"WantICO", &S::WantICO, 1, 0, 1},
    {"WantTIF", &S::WantTIF, 1, 0, 1},
    {"WantWMF", &S::WantWMF, 1, 0, 1},
    {"WantEMF", &S::WantEMF, 1, 0, 1},
    {"WantExif", &S::WantExif, 1, 0, 1},
    {"SortType", &S::SortType, 0, 0, 5},
    {"SortDesc", &S::SortDesc, 0, 0, 1},
    {"ShowFileState", &S::ShowFileState, 1, 0, 3},
    {"BkColor", &S::BkColor, 0, 0, Colours},
    {"TextColor", &S::TextColor, 16776960, 0, Colours},
    {"SlideSoundNr", &S::SlideSoundNr, 0, 0, 7},
    {"SlideSoundFile", &S::SlideSoundFile},
    {"UseOptBkgndPaint", &S::UseOptBkgndPaint, 1, 0, 1},
    {"HideMouseOnInactive", &S::HideMouseOnInactive, 1, 0, 1},
    {"AutoRunOnLoad", &S::AutoRunOnLoad, 1, 0, 1},
    {"ShowOpenOnStart", &S::ShowOpenOnStart, 0, 0, 1},
    {"InactiveMouseSec", &S::InactiveMouseSec, 3, 0, Day},
    {"ShowLoadingText", &S::ShowLoadingText, 1, 0, 1},
    {"FindSeekSubDirs", &S::FindSeekSubDirs, 1, 0, 1},
    {"OutTextPlacement", &S::OutTextPlacement, 0, 0, 8},
    {"LfPicText", &S::LfPicText},
    {"WantWEBP", &S::WantWEBP, 1, 0, 1},
    {"WantSVG", &S::WantSVG, 1, 0, 1},
    {"WantHEIC", &S::WantHEIC, 1, 0, 1},
    {"WantAVIF", &S::WantAVIF, 1, 0, 1},
    {"WantJXL", &S::WantJXL, 1, 0, 1},
    {"ExifOrientation", &S::ExifOrientation, 1, 0, 1},
    {"TransitionMs", &S::TransitionMs, 0, 0, 2000},
    {"ShowScreen", &S::ShowScreen, 0, 0, 16},
};

// What reading a stored number gives for a row: a switch is on for any number but 0, a colour
// keeps its three colour bytes, any other number is held to its range.
std::int64_t ReadBack(const Row& row, std::int64_t stored) {
    // A colour is masked, not clamped: -1 becomes 0xffffffff and then 0xffffff, and INT_MIN
    // becomes 0.
    if (std::holds_alternative<ColorRef S::*>(row.field)) return static_cast<std::uint32_t>(stored) & Colours;
    // This has to come before the clamp, which would turn a switch stored as -1 into 0, that is
    // off, instead of 1.
    if (row.min == 0 && row.max == 1) return stored != 0 ? 1 : 0;
    return std::clamp(stored, row.min, row.max);
}

Kind StoredKind(const Field& field) {
    if (std::holds_alternative<QString S::*>(field)) return Kind::String;
    if (std::holds_alternative<LogFont S::*>(field)) return Kind::Binary;
    return Kind::Integer;
}

// A font unlike the default one.
LogFont OtherFont() {
    LogFont font;
    font.lfHeight = -23;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfQuality = 4;
    font.SetFaceName(QStringLiteral("DejaVu Serif"));
    return font;
}

// Gives every field a value unlike its default, distinct per row; negative numbers on odd rows.
void Scramble(S& settings) {
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        // Row 0 gets 1000, row 1 gets -1001, row 2 gets 1002; starting at 1000 keeps the numbers
        // away from the defaults and beyond small limits such as 1, 8 or 16.
        const int number = (i % 2 ? -1 : 1) * static_cast<int>(1000 + i);
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(settings.*member)>;
                // The visitor is compiled for all four field types, so the branch has to be chosen
                // at compile time: a text or a font cannot be assigned to a number.
                if constexpr (std::is_same_v<Value, QString>) {
                    settings.*member = QStringLiteral("/home/\u00e9l\u00e8ve/%1").arg(i);
                } else if constexpr (std::is_same_v<Value, LogFont>) {
                    settings.*member = OtherFont();
                } else {
                    settings.*member = static_cast<Value>(number);
                }
            },
            Rows[i].field);
    }
}

// Records the order of the values asked for, and keeps them in a MemoryProfileStore.
class OrderRecordingStore final : public ProfileStore {
public:
    // Calls are noted first and then passed on, so the inner store answers as usual and can be
    // inspected after the run.
    MemoryProfileStore inner;
    QStringList reads, writes;

    int GetProfileInt(const QString& s, const QString& e, int d) override {
        reads << e;
        return inner.GetProfileInt(s, e, d);
    }
    QString GetProfileString(const QString& s, const QString& e, const QString& d) override {
        reads << e;
        return inner.GetProfileString(s, e, d);
    }
    std::optional<QByteArray> GetProfileBinary(const QString& s, const QString& e) override {
        reads << e;
        return inner.GetProfileBinary(s, e);
    }
    bool WriteProfileInt(const QString& s, const QString& e, int v) override {
        writes << e;
        return inner.WriteProfileInt(s, e, v);
    }
    bool WriteProfileString(const QString& s, const QString& e, const QString& v) override {
        writes << e;
        return inner.WriteProfileString(s, e, v);
    }
    bool WriteProfileBinary(const QString& s, const QString& e, const QByteArray& v) override {
        writes << e;
        return inner.WriteProfileBinary(s, e, v);
    }
};

TEST(VantrelSettings, FreshSettingsAndAnEmptyStoreGiveTheDefaults) {
    const S fresh;
    S read;
    // Starting from scrambled fields proves that the defaults come from ReadSettings and not from
    // the constructor; only the font keeps its scrambled value when the store has none.
    Scramble(read);
    MemoryProfileStore empty;
    read.ReadSettings(empty);

    for (const Row& row : Rows) {
        SCOPED_TRACE(row.name);
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(read.*member)>;
                if constexpr (std::is_same_v<Value, QString>) {
                    EXPECT_EQ(fresh.*member, QString());
                    EXPECT_EQ(read.*member, QString());
                } else if constexpr (std::is_same_v<Value, LogFont>) {
                    EXPECT_EQ(fresh.*member, LogFont::DefaultCaptionFont());
                    EXPECT_EQ(read.*member, OtherFont()) << "a missing font leaves the field as it is";
                } else {
                    EXPECT_EQ(fresh.*member, static_cast<Value>(row.defaultNumber));
                    EXPECT_EQ(read.*member, static_cast<Value>(row.defaultNumber));
                }
            },
            row.field);
    }
}

TEST(VantrelSettings, WritesAndReadsEveryValueWithItsKindInTableOrder) {
    OrderRecordingStore store;
    S().WriteSettings(store);

    QStringList names;
    for (const Row& row : Rows) names << QString::fromLatin1(row.name);
    EXPECT_EQ(store.writes, names);
    EXPECT_EQ(store.inner.size(), 41);
    for (const Row& row : Rows) {
        const MemoryProfileStore::Value* value = store.inner.Find("Config", row.name);
        ASSERT_NE(value, nullptr) << row.name;
        EXPECT_EQ(value->kind, StoredKind(row.field)) << row.name;
    }

    // The default font as its 60 bytes: height 14 at offset 0, face "Arial" at offset 28.
    const QByteArray font = store.inner.Find("Config", "LfPicText")->data.toByteArray();
    ASSERT_EQ(font.size(), 60);
    // Height 14 is 0x0e with the low byte first. The length is given because the zero bytes would
    // end the literal early.
    EXPECT_EQ(font.left(4), QByteArray("\x0e\0\0\0", 4));
    // Five letters and 27 zero bytes fill the 32 bytes of the face, and 28 + 32 gives the 60
    // checked above.
    EXPECT_EQ(font.mid(28), QByteArray("Arial").leftJustified(32, '\0'));

    S read;
    read.ReadSettings(store);
    EXPECT_EQ(store.reads, names);
}

// The scrambled numbers lie mostly outside their ranges, half of them negative: they are stored as
// they were, and read back into their ranges.
TEST(VantrelSettings, ChangedValuesSurviveAWriteAndAReadIntoTheirRanges) {
    S written;
    Scramble(written);
    MemoryProfileStore store;
    written.WriteSettings(store);
    S read;
    read.ReadSettings(store);

    for (const Row& row : Rows) {
        SCOPED_TRACE(row.name);
        const MemoryProfileStore::Value* stored = store.Find("Config", row.name);
        ASSERT_NE(stored, nullptr);
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(read.*member)>;
                if constexpr (std::is_same_v<Value, QString> || std::is_same_v<Value, LogFont>) {
                    EXPECT_EQ(read.*member, written.*member);
                } else {
                    // SlideSecInterva keeps 1000, which lies within its range; LoadPicsToMem goes
                    // from -1001 to 0, AutoHide from -1003 to 1 as a switch, and ShowScreen from
                    // 1040 to 16.
                    EXPECT_EQ(static_cast<std::int64_t>(read.*member), ReadBack(row, written.*member));
                }
                // Each value is stored under its own name, as it was in memory.
                if constexpr (std::is_same_v<Value, QString>) {
                    EXPECT_EQ(stored->data.toString(), written.*member);
                } else if constexpr (std::is_same_v<Value, LogFont>) {
                    EXPECT_EQ(stored->data.toByteArray(), (written.*member).ToBytes());
                } else {
                    // The store must hold the number as it was before the limits, so -1001 for
                    // LoadPicsToMem and not the 0 that reading gives.
                    EXPECT_EQ(stored->data.toInt(), static_cast<int>(written.*member));
                }
            },
            row.field);
    }
}

TEST(VantrelSettings, AStoredFontThatIsNotAFullRecordIsIgnored) {
    const QByteArray full = OtherFont().ToBytes();
    for (const int size : {0, 59, 61}) {
        SCOPED_TRACE(size);
        MemoryProfileStore store;
        // With truncation switched on, leftJustified cuts the 60 bytes to 0 or 59, or pads them
        // with one filler byte to 61, so records that are short or long by a single byte are
        // covered.
        store.WriteProfileBinary("Config", "LfPicText", full.leftJustified(size, '\x7f', true));
        S settings;
        settings.ReadSettings(store);
        EXPECT_EQ(settings.LfPicText, LogFont::DefaultCaptionFont());
    }
    MemoryProfileStore textStore;
    // The same 60 bytes as 120 hex digits: the right content under the wrong kind must not be
    // taken for a font.
    textStore.WriteProfileString("Config", "LfPicText", QString::fromLatin1(full.toHex()));
    S settings;
    settings.ReadSettings(textStore);
    EXPECT_EQ(settings.LfPicText, LogFont::DefaultCaptionFont());
}

TEST(VantrelSettings, StoredNumbersAtTheIntLimitsReadIntoTheirRanges) {
    for (const std::int64_t stored : {std::int64_t{INT_MIN}, std::int64_t{-1}, std::int64_t{INT_MAX}}) {
        MemoryProfileStore store;
        for (const Row& row : Rows)
            if (row.max > 0) store.WriteProfileInt("Config", row.name, static_cast<int>(stored));
        S read;
        read.ReadSettings(store);
        for (const Row& row : Rows) {
            if (row.max == 0) continue;
            SCOPED_TRACE(row.name);
            std::visit(
                [&](auto member) {
                    using Value = std::remove_reference_t<decltype(read.*member)>;
                    if constexpr (std::is_arithmetic_v<Value>) {
                        // INT_MAX gives 86400 for SlideSecInterva and 0xffffff for a colour;
                        // INT_MIN gives 0 for both, yet 1 for a switch.
                        EXPECT_EQ(static_cast<std::int64_t>(read.*member), ReadBack(row, stored)) << stored;
                    }
                },
                row.field);
        }
    }
}

TEST(VantrelSettings, WritingAllValuesIsOneSave) {
    MemoryProfileStore store;
    EXPECT_TRUE(S().WriteSettings(store));
    // All 41 values reach the store, but saving happens once for the whole batch; a save per value
    // would raise saveCount to 41.
    EXPECT_EQ(store.writeCount, 41);
    EXPECT_EQ(store.saveCount, 1);
}

TEST(VantrelSettings, AFailedWriteDoesNotStopTheOthersAndIsReported) {
    MemoryProfileStore store;
    store.failWrites = true;
    EXPECT_FALSE(S().WriteSettings(store));
    // The count includes writes that fail, so 41 shows that the first failure did not end the run,
    // although the overall result is false.
    EXPECT_EQ(store.writeCount, 41);
}

}  // namespace
}  // namespace vantrel
