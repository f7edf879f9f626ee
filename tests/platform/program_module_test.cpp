#include "platform/program_module.h"
#include "platform/sound_player.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

const QString SoundModule = QStringLiteral("vantrel-sound.so");

// A module is taken from the first folder that holds its file; one that does not load, or lacks
// the function asked for, gives nothing (and says why) rather than failing later.
TEST(ProgramModule, TakesTheFirstFolderHoldingItAndRefusesWhatDoesNotLoad) {
    QTemporaryDir empty, broken;
    ASSERT_TRUE(empty.isValid() && broken.isValid());
    QFile garbage(QDir(broken.path()).filePath(SoundModule));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(
        "\x7f"
        "ELF, no module");
    garbage.close();
    const QString built = QStringLiteral(VANTREL_MODULE_FOLDER);
    ASSERT_TRUE(QFileInfo::exists(QDir(built).filePath(SoundModule)));

    EXPECT_NE(OpenProgramModule(SoundModule, {empty.path(), built}, "vantrel_module_sound_player"), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenProgramModule(SoundModule, {broken.path(), built}, "vantrel_module_sound_player"), nullptr);
    EXPECT_EQ(OpenProgramModule(SoundModule, {built}, "no_such_function"), nullptr);
    EXPECT_EQ(OpenProgramModule(SoundModule, {empty.path()}, "vantrel_module_sound_player"), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(broken.path().toStdString()), std::string::npos) << said;
    EXPECT_NE(said.find("no_such_function"), std::string::npos) << said;
    EXPECT_NE(said.find("not found"), std::string::npos) << said;
}

// The test executable has no sound module beside it: the sound player plays nothing, says so once
// and goes on.
TEST(EffectSoundPlayer, WithoutItsModuleSaysSoOnceAndPlaysNothing) {
    ASSERT_FALSE(QFileInfo::exists(QDir(ProgramModuleFolders().first()).filePath(SoundModule)));
    EffectSoundPlayer player;
    testing::internal::CaptureStderr();
    player.PlayResource(182);
    player.PlayFile(QStringLiteral("/nonexistent.wav"));
    player.PlayResource(183);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::size_t first = said.find("vantrel-sound.so not found");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("vantrel-sound.so", first + 1), std::string::npos) << said;
}

}  // namespace
}  // namespace vantrel
