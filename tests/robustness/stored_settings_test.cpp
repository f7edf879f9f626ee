// Settings that another program of the user damaged, or a store that cannot be read or written:
// the program keeps its defaults (or the values in memory) and goes on.
#include "persistence/log_font.h"
#include "persistence/vantrel_settings.h"
#include "platform/settings_profile_store.h"
#include "support/fixtures.h"
#include "support/memory_profile_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace vantrel {
namespace {

const char* const SettingNames[] = {
    "SlideSecInterva",  "LoadPicsToMem",
    "SeekSubDirs",      "AutoHide",
    "PreviewLoadDir",   "StretchPics",
    "ExitQuestion",     "ShowLoadOnStart",
    "WantBMP",          "WantJPG",
    "WantGIF",          "WantPNG",
    "WantICO",          "WantTIF",
    "WantWMF",          "WantEMF",
    "WantExif",         "SortType",
    "SortDesc",         "ShowFileState",
    "BkColor",          "TextColor",
    "SlideSoundNr",     "SlideSoundFile",
    "UseOptBkgndPaint", "HideMouseOnInactive",
    "AutoRunOnLoad",    "ShowOpenOnStart",
    "InactiveMouseSec", "ShowLoadingText",
    "FindSeekSubDirs",  "OutTextPlacement",
    "LfPicText",
};

// Every setting as it would be stored, for comparing two settings objects whole.
QStringList Snapshot(const CVantrelSettings& settings) {
    MemoryProfileStore store;
    settings.WriteSettings(store);
    QStringList values;
    for (const char* name : SettingNames) {
        const MemoryProfileStore::Value* value = store.Find(QStringLiteral("Config"), QLatin1String(name));
        values << QStringLiteral("%1=%2").arg(
            QLatin1String(name), value ? QString::fromLatin1(value->data.toByteArray().toHex()) + value->data.toString()
                                       : QStringLiteral("<missing>"));
    }
    return values;
}

// A settings store whose file lives in a folder of the test's own.
class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }
    QString StoreFile() const { return dir.filePath(QStringLiteral("Vantrel/robustness.conf")); }

    QTemporaryDir dir;
};

TEST_F(StoredSettingsTest, GarbageFileGivesTheDefaults) {
    const QByteArray full = LogFont::DefaultCaptionFont().ToBytes();
    ASSERT_EQ(full.size(), LogFont::RecordSize);
    QByteArray garbage =
        QByteArray("\0\xff\x13", 3) + "[Config\nSlideSecInterva=\x01\x02\nLoadPicsToMem=99999999999999\n";
    garbage += "[Config]\nWantBMP=yes\nSortType=@Variant(\\0\\0\\0\\x7f)\nBkColor=\n";
    garbage += "LfPicText=@ByteArray(" + full.left(59) + ")\n";  // one byte short
    garbage += "=====\n[\n\\\\\\\n" + QByteArray(3000, '\xfe');
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Vantrel"))));
    ASSERT_TRUE(test::WriteBytes(StoreFile(), garbage));

    SettingsProfileStore store(QStringLiteral("robustness"));
    ASSERT_EQ(store.fileName(), StoreFile());
    CVantrelSettings settings;
    settings.ReadSettings(store);
    EXPECT_EQ(Snapshot(settings), Snapshot(CVantrelSettings()));
    EXPECT_EQ(settings.LfPicText, LogFont::DefaultCaptionFont());
}

TEST_F(StoredSettingsTest, UnreadableAndUnwritableStoreKeepsTheValuesInMemory) {
    // A folder where the file should be: it can be neither read nor replaced, even by root.
    ASSERT_TRUE(QDir().mkpath(StoreFile()));
    SettingsProfileStore store(QStringLiteral("robustness"));

    CVantrelSettings settings;
    settings.ReadSettings(store);
    EXPECT_EQ(Snapshot(settings), Snapshot(CVantrelSettings()));

    settings.SlideSecInterva = 17;
    settings.PreviewLoadDir = QStringLiteral("/pictures");
    const QStringList inMemory = Snapshot(settings);
    settings.WriteSettings(store);
    EXPECT_FALSE(store.WriteProfileInt(QStringLiteral("Config"), QStringLiteral("SlideSecInterva"), 17));
    EXPECT_EQ(Snapshot(settings), inMemory);
    EXPECT_TRUE(QFileInfo(StoreFile()).isDir());
}

// A stored weight at either end of the 32-bit range once overflowed on its way to Qt's weight.
TEST(StoredFont, ExtremeRecordValuesGiveAUsableFont) {
    struct Case {
        std::int32_t height;
        std::int32_t weight;
        QFont::Weight qtWeight;
    };
    const Case cases[] = {
        {-14, std::numeric_limits<std::int32_t>::max(), QFont::Black},
        {-14, std::numeric_limits<std::int32_t>::max() - 49, QFont::Black},
        {-14, std::numeric_limits<std::int32_t>::min(), QFont::Thin},
        {std::numeric_limits<std::int32_t>::min(), 400, QFont::Normal},
        {std::numeric_limits<std::int32_t>::max(), 700, QFont::Bold},
    };
    for (const Case& c : cases) {
        LogFont record = LogFont::DefaultCaptionFont();
        record.lfHeight = c.height;
        record.lfWeight = c.weight;
        const std::optional<LogFont> stored = LogFont::FromBytes(record.ToBytes());
        ASSERT_TRUE(stored.has_value());
        const QFont font = stored->ToQFont();
        EXPECT_EQ(font.weight(), c.qtWeight) << c.weight;
        EXPECT_GT(font.pixelSize(), 0) << c.height;
        EXPECT_LE(font.pixelSize(), 8192) << c.height;
    }
}

}  // namespace
}  // namespace vantrel
