#include "app/usage.h"
#include "app/key_map.h"

#include <QKeySequence>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace vantrel {
namespace {

// The key list must tell the truth about the key map: each listed key does what its line says.
TEST(Usage, EveryListedKeyDoesWhatItsLineSays) {
    for (const KeyHelp& row : KeyHelpRows()) {
        ASSERT_FALSE(row.presses.empty()) << row.keys.toStdString();
        for (const KeyPress& press : row.presses) {
            const std::optional<CommandCall> call =
                LookupKey(press.combination.key(), press.combination.keyboardModifiers());
            ASSERT_TRUE(call.has_value()) << row.keys.toStdString();
            EXPECT_TRUE(*call == press.call) << row.keys.toStdString() << ": " << row.action.toStdString();
        }
    }
}

// ... and leaves no key of the map out. A key on the numeric pad that acts like its twin off the
// pad (Enter, arrows and page keys with Num Lock off) counts as listed with the twin.
TEST(Usage, EveryKeyOfTheKeyMapIsListed) {
    const std::vector<KeyHelp> rows = KeyHelpRows();
    auto listed = [&](QKeyCombination combination, const CommandCall& call) {
        const QKeyCombination twin(combination.keyboardModifiers() & ~Qt::KeypadModifier, combination.key());
        for (const KeyHelp& row : rows) {
            for (const KeyPress& press : row.presses) {
                if (press.call == call && (press.combination == combination || press.combination == twin)) return true;
            }
        }
        return false;
    };
    std::vector<int> keys;
    for (int key = Qt::Key_Space; key <= Qt::Key_AsciiTilde; ++key) keys.push_back(key);
    for (int key = Qt::Key_Escape; key <= Qt::Key_F35; ++key) keys.push_back(key);
    int mapped = 0;
    for (int key : keys) {
        for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier),
                                                Qt::KeyboardModifiers(Qt::AltModifier)}) {
            const std::optional<CommandCall> call = LookupKey(key, modifiers);
            if (!call) continue;
            ++mapped;
            const QKeyCombination combination(modifiers, Qt::Key(key));
            EXPECT_TRUE(listed(combination, *call))
                << "not in --help: " << QKeySequence(combination).toString().toStdString() << " keypad "
                << bool(modifiers & Qt::KeypadModifier);
        }
    }
    EXPECT_GT(mapped, 30);
}

TEST(Usage, HelpNamesArgumentsSwitchesAndSettingsAndFitsATerminal) {
    const QString text = UsageText();
    EXPECT_TRUE(text.startsWith("Usage: vantrel [PICTURE | FOLDER]...\n       vantrel SHOW.vtl\n"));
    EXPECT_TRUE(text.endsWith('\n'));
    for (const char* needle : {"--help", "--version", "~/.config/Vantrel/vantrel.conf"}) {
        EXPECT_TRUE(text.contains(needle)) << needle;
    }
    const QStringList lines = text.split('\n');
    for (const QString& line : lines) EXPECT_LE(line.size(), 79) << line.toStdString();

    // Each key line shows its keys, then its action in the one column all actions share.
    std::optional<qsizetype> column;
    for (const KeyHelp& row : KeyHelpRows()) {
        const QString prefix = QStringLiteral("  ") + row.keys + QLatin1Char(' ');
        auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
        ASSERT_NE(line, lines.end()) << row.keys.toStdString();
        const qsizetype at = line->indexOf(row.action, prefix.size());
        EXPECT_EQ(line->mid(prefix.size(), at - prefix.size()).trimmed(), QString()) << line->toStdString();
        EXPECT_EQ(at + row.action.size(), line->size()) << line->toStdString();
        if (!column) column = at;
        EXPECT_EQ(at, *column) << line->toStdString();
    }
}

TEST(Usage, VersionIsTheProgramNameAndItsVersion) { EXPECT_EQ(VersionText(), QStringLiteral("Vantrel 1.3.5\n")); }

}  // namespace
}  // namespace vantrel
