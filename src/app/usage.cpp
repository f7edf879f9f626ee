#include "app/usage.h"

#include "display/picture_types.h"
#include "toolbar/app_bar_codes.h"

#include <QStringList>

namespace vantrel {

namespace {

constexpr Qt::KeyboardModifiers Pad = Qt::KeypadModifier;

KeyCommand Code(int code) { return {KeyAction::Code, code}; }

// Width of the key column of the key list, so the descriptions line up.
constexpr int KeyColumnWidth = 30;

// "  NAME       words", the words (none broken) in lines of at most 80 columns, continued under the
// first.
QString WrappedArgument(const QString& name, const QStringList& words) {
    constexpr int indent = 13, width = 80;
    QString text = QStringLiteral("  ") + name.leftJustified(indent - 2);
    int column = indent;
    bool first = true;
    for (const QString& word : words) {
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

std::vector<KeyHelp> KeyHelpRows() {
    using C = QKeyCombination;
    return {
        {"Right, keypad 6", "next picture", {C(Qt::Key_Right), C(Pad, Qt::Key_6)}, Code(ABC_NEXT)},
        {"Left, Backspace, keypad 4",
         "previous picture",
         {C(Qt::Key_Left), C(Qt::Key_Backspace), C(Pad, Qt::Key_4)},
         Code(ABC_PREVIOUS)},
        {"Home", "first picture", {C(Qt::Key_Home)}, {KeyAction::First}},
        {"End", "last picture", {C(Qt::Key_End)}, {KeyAction::Last}},
        {"Space, Shift+Space",
         "next picture, previous picture",
         {C(Qt::Key_Space), C(Qt::ShiftModifier, Qt::Key_Space)},
         {KeyAction::SpaceStep}},
        {"Return, Enter", "run or stop the slide show", {C(Qt::Key_Return), C(Qt::Key_Enter)}, {KeyAction::RunOrStop}},
        {"Up, keypad 8", "one second more per picture", {C(Qt::Key_Up), C(Pad, Qt::Key_8)}, {KeyAction::SpeedUp}},
        {"Down, keypad 3", "one second less per picture", {C(Qt::Key_Down), C(Pad, Qt::Key_3)}, {KeyAction::SpeedDown}},
        {"R, PgUp, PgDn, keypad 9 or /",
         "turn the picture a quarter clockwise",
         {C(Qt::Key_R), C(Qt::Key_PageUp), C(Qt::Key_PageDown), C(Pad, Qt::Key_9), C(Pad, Qt::Key_Slash)},
         Code(ABC_ROTATE)},
        {"Shift+R",
         "turn the picture a quarter counter-clockwise",
         {C(Qt::ShiftModifier, Qt::Key_R)},
         {KeyAction::RotateBack}},
        {"1", "natural size, pixel for pixel; again: fitted", {C(Qt::Key_1)}, {KeyAction::NaturalSize}},
        {"Z, keypad +", "zoom in", {C(Qt::Key_Z), C(Pad, Qt::Key_Plus)}, Code(ABC_ZOOM_IN)},
        {"X, keypad -", "zoom out", {C(Qt::Key_X), C(Pad, Qt::Key_Minus)}, Code(ABC_ZOOM_OUT)},
        {"C", "reset zoom and pan", {C(Qt::Key_C)}, Code(ABC_ZOOM_RESET)},
        {"E", "set the picture text", {C(Qt::Key_E)}, Code(ABC_PICTURE_TEXT)},
        {"L", "load pictures from a folder", {C(Qt::Key_L)}, Code(ABC_LOAD)},
        {"F3", "find pictures", {C(Qt::Key_F3)}, Code(ABC_FIND)},
        {"S", "save the slide show to a file", {C(Qt::Key_S)}, Code(ABC_SAVE_SHOW)},
        {"F", "load a slide show from a file", {C(Qt::Key_F)}, Code(ABC_LOAD_SHOW)},
        {"O", "options", {C(Qt::Key_O)}, Code(ABC_OPTIONS)},
        {"T, F4", "toolbar auto-hide on or off", {C(Qt::Key_T), C(Qt::Key_F4)}, Code(ABC_TOGGLE_AUTOHIDE)},
        {"Escape", "turn the picture view off or on", {C(Qt::Key_Escape)}, {KeyAction::ViewToggle}},
        {"F1", "help and about", {C(Qt::Key_F1)}, {KeyAction::About}},
        {"Alt+F4", "exit", {C(Qt::AltModifier, Qt::Key_F4)}, {KeyAction::Exit}},
        {"Q", "quit (asks first when the options say so)", {C(Qt::Key_Q)}, Code(ABC_EXIT)},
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

QString VersionText() { return QStringLiteral("Vantrel " VANTREL_VERSION "\n"); }

}  // namespace vantrel
