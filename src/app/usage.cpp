/*
 * Builds the texts of --help and --version and returns them as strings. UsageText joins fixed
 * paragraphs with two generated parts: the picture formats, wrapped by WrappedArgument, and the
 * key list, one line for each row of KeyHelpRows. Those rows are written by hand, not derived from
 * the key map, so a changed key has to be changed in both places.
 */
#include "app/usage.h"

#include "display/picture_types.h"

#include <QStringList>

namespace vantrel {

namespace {

// Marks a press as coming from the numeric pad. The key map's row for 6 asks for this flag, so
// without it that combination would find no command.
constexpr Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;

// The combinations, each giving the same command.
std::vector<KeyPress> Presses(std::initializer_list<QKeyCombination> combinations, CommandCall call) {
    // One call serves the whole list, so the Space row, whose two presses differ in command,
    // writes its presses out itself.
    std::vector<KeyPress> presses;
    for (const QKeyCombination& combination : combinations) presses.push_back({combination, call});
    return presses;
}

// Width of the key column of the key list, so the descriptions line up.
constexpr int KeyColumnWidth = 30;

// "  NAME       words", the words (none broken) in lines of at most 80 columns, continued under the
// first.
QString WrappedArgument(const QString& name, const QStringList& words) {
    // The indent matches the hand-spaced FOLDER and SHOW.vtl lines of UsageText, whose
    // descriptions also start after 13 columns; change them together.
    constexpr int indent = 13, width = 80;
    // Two spaces and a name padded to 11 make the 13; a longer name is not cut and would put
    // `column` out of step with the line.
    QString text = QStringLiteral("  ") + name.leftJustified(indent - 2);
    int column = indent;
    bool first = true;
    for (const QString& word : words) {
        // The 1 is the space before the word. At column 69 a word of 10 letters ends at exactly 80
        // and stays; at column 70 it moves down. The first word is exempt, so an overlong one
        // leaves no blank line above it.
        if (!first && column + 1 + word.size() > width) {
            text += u'\n' + QString(indent, u' ');
            column = indent;
        } else if (!first) {
            text += u' ';
            ++column;
        }
        text += word;
        column += static_cast<int>(word.size());
        first = false;
    }
    return text + u'\n';
}

}  // namespace

// The argument is part of what a press gives: Up stands for SpeedStep with 1, Down for the same
// command with -1.
std::vector<KeyHelp> KeyHelpRows() {
    using C = QKeyCombination;
    using K = Command;
    return {
        {"Right, keypad 6", "next picture", Presses({C(Qt::Key_Right), C(Keypad, Qt::Key_6)}, {K::Next})},
        {"Left, Backspace, keypad 4", "previous picture",
         Presses({C(Qt::Key_Left), C(Qt::Key_Backspace), C(Keypad, Qt::Key_4)}, {K::Previous})},
        {"Home", "first picture", Presses({C(Qt::Key_Home)}, {K::First})},
        {"End", "last picture", Presses({C(Qt::Key_End)}, {K::Last})},
        {"Space, Shift+Space",
         "next picture, previous picture",
         {{C(Qt::Key_Space), {K::Next}}, {C(Qt::ShiftModifier, Qt::Key_Space), {K::Previous}}}},
        {"Return, Enter", "run or stop the slide show", Presses({C(Qt::Key_Return), C(Qt::Key_Enter)}, {K::RunOrStop})},
        {"Up, keypad 8", "one second more per picture",
         Presses({C(Qt::Key_Up), C(Keypad, Qt::Key_8)}, {K::SpeedStep, 1})},
        {"Down, keypad 3", "one second less per picture",
         Presses({C(Qt::Key_Down), C(Keypad, Qt::Key_3)}, {K::SpeedStep, -1})},
        {"R, PgUp, PgDn, keypad 9 or /", "turn the picture a quarter clockwise",
         Presses({C(Qt::Key_R), C(Qt::Key_PageUp), C(Qt::Key_PageDown), C(Keypad, Qt::Key_9), C(Keypad, Qt::Key_Slash)},
                 {K::Rotate})},
        {"Shift+R", "turn the picture a quarter counter-clockwise",
         Presses({C(Qt::ShiftModifier, Qt::Key_R)}, {K::RotateBack})},
        {"1", "natural size, pixel for pixel; again: fitted", Presses({C(Qt::Key_1)}, {K::NaturalSize})},
        {"Z, keypad +", "zoom in", Presses({C(Qt::Key_Z), C(Keypad, Qt::Key_Plus)}, {K::ZoomIn})},
        {"X, keypad -", "zoom out", Presses({C(Qt::Key_X), C(Keypad, Qt::Key_Minus)}, {K::ZoomOut})},
        {"C", "reset zoom and pan", Presses({C(Qt::Key_C)}, {K::ZoomReset})},
        {"E", "set the picture text", Presses({C(Qt::Key_E)}, {K::PictureText})},
        {"L", "load pictures from a folder", Presses({C(Qt::Key_L)}, {K::Load})},
        {"F3", "find pictures", Presses({C(Qt::Key_F3)}, {K::Find})},
        {"S", "save the slide show to a file", Presses({C(Qt::Key_S)}, {K::SaveShow})},
        {"F", "load a slide show from a file", Presses({C(Qt::Key_F)}, {K::LoadShow})},
        {"O", "options", Presses({C(Qt::Key_O)}, {K::Options})},
        {"T, F4", "toolbar auto-hide on or off", Presses({C(Qt::Key_T), C(Qt::Key_F4)}, {K::ToggleAutoHide})},
        {"Escape", "turn the picture view off or on", Presses({C(Qt::Key_Escape)}, {K::ViewToggle})},
        {"F1", "help and about", Presses({C(Qt::Key_F1)}, {K::About})},
        {"Alt+F4", "exit", Presses({C(Qt::AltModifier, Qt::Key_F4)}, {K::Exit})},
        {"Q", "quit (asks first when the options say so)", Presses({C(Qt::Key_Q)}, {K::Quit})},
    };
}

QString UsageText() {
    QString text = QStringLiteral(
        "Usage: vantrel [PICTURE | FOLDER]...\n"
        "       vantrel SHOW.vtl\n"
        "\n"
        "Shows pictures full screen, one after another.\n"
        "\n"
        "Arguments:\n");
    QStringList words{QStringLiteral("a"), QStringLiteral("picture"), QStringLiteral("file")};
    // Brackets and commas are glued to the names, so a line break cannot part them: two formats A
    // and B become "(A," and "B)", a single one "(A)". With no formats the line reads just "a
    // picture file".
    const QStringList formats = AvailableFormatNames();
    for (qsizetype i = 0; i < formats.size(); ++i)
        words << (i == 0 ? QStringLiteral("(") : QString()) + formats[i] +
                     (i + 1 == formats.size() ? QStringLiteral(")") : QStringLiteral(","));
    text += WrappedArgument(QStringLiteral("PICTURE"), words);
    text += QStringLiteral(
        "  FOLDER     every picture in the folder\n"
        "  SHOW.vtl   a saved slide show; when it comes first, the rest is ignored\n"
        "Without arguments it shows the start picture, or asks for a picture folder\n"
        "or a slide show when the options say so. While Vantrel runs, a second start\n"
        "hands its slide show file (or, without one, the question for a picture\n"
        "folder) to the running window and ends.\n"
        "\n"
        "Options:\n"
        "  -h, --help   print this text and exit\n"
        "  --version    print the version and exit\n"
        "\n"
        "Keys:\n");
    for (const KeyHelp& row : KeyHelpRows()) {
        // The longest key text, that of R, has 28 characters and leaves two spaces; padding does
        // not cut, so one of 30 or more would run into its description.
        text += QStringLiteral("  ") + row.keys.leftJustified(KeyColumnWidth) + row.action + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "\n"
        "Mouse: the wheel steps through the pictures, a double click brings back\n"
        "the hidden toolbar, the right button opens the menu of every command.\n"
        "\n"
        "Settings: ~/.config/Vantrel/vantrel.conf ($XDG_CONFIG_HOME/Vantrel when set)\n");
    return text;
}

// VANTREL_VERSION has to be a string literal, as the pieces are joined at compile time.
QString VersionText() { return QStringLiteral("Vantrel " VANTREL_VERSION "\n"); }

}  // namespace vantrel
