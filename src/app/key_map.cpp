#include "app/key_map.h"

#include "toolbar/app_bar_codes.h"

#include <array>

namespace vantrel {

namespace {

// Where a key must be: on the numeric pad, off it, or either.
enum class Pad { Any, Only, Never };

struct KeyRow {
    int key;
    Pad pad;
    KeyCommand command;
};

// Numeric-pad digits arrive as digits with the keypad flag (Num Lock on); with Num Lock off the
// same keys arrive as arrows and page keys, which the table maps the same way.
constexpr std::array<KeyRow, 36> KeyTable{{
    {Qt::Key_Backspace, Pad::Any, {KeyAction::Code, ABC_PREVIOUS}},
    {Qt::Key_Left, Pad::Any, {KeyAction::Code, ABC_PREVIOUS}},
    {Qt::Key_4, Pad::Only, {KeyAction::Code, ABC_PREVIOUS}},
    {Qt::Key_Return, Pad::Any, {KeyAction::RunOrStop}},
    {Qt::Key_Enter, Pad::Any, {KeyAction::RunOrStop}},
    {Qt::Key_Escape, Pad::Any, {KeyAction::ViewToggle}},
    {Qt::Key_Space, Pad::Any, {KeyAction::SpaceStep}},
    {Qt::Key_PageUp, Pad::Any, {KeyAction::Code, ABC_ROTATE}},
    {Qt::Key_PageDown, Pad::Any, {KeyAction::Code, ABC_ROTATE}},
    {Qt::Key_R, Pad::Never, {KeyAction::Code, ABC_ROTATE}},
    {Qt::Key_9, Pad::Only, {KeyAction::Code, ABC_ROTATE}},
    {Qt::Key_Slash, Pad::Only, {KeyAction::Code, ABC_ROTATE}},
    {Qt::Key_Up, Pad::Any, {KeyAction::SpeedUp}},
    {Qt::Key_8, Pad::Only, {KeyAction::SpeedUp}},
    {Qt::Key_Right, Pad::Any, {KeyAction::Code, ABC_NEXT}},
    {Qt::Key_6, Pad::Only, {KeyAction::Code, ABC_NEXT}},
    {Qt::Key_Down, Pad::Any, {KeyAction::SpeedDown}},
    {Qt::Key_3, Pad::Only, {KeyAction::SpeedDown}},
    {Qt::Key_C, Pad::Never, {KeyAction::Code, ABC_ZOOM_RESET}},
    {Qt::Key_E, Pad::Never, {KeyAction::Code, ABC_PICTURE_TEXT}},
    {Qt::Key_F, Pad::Never, {KeyAction::Code, ABC_LOAD_SHOW}},
    {Qt::Key_L, Pad::Never, {KeyAction::Code, ABC_LOAD}},
    {Qt::Key_O, Pad::Never, {KeyAction::Code, ABC_OPTIONS}},
    {Qt::Key_S, Pad::Never, {KeyAction::Code, ABC_SAVE_SHOW}},
    {Qt::Key_T, Pad::Never, {KeyAction::Code, ABC_TOGGLE_AUTOHIDE}},
    {Qt::Key_F4, Pad::Never, {KeyAction::Code, ABC_TOGGLE_AUTOHIDE}},
    {Qt::Key_X, Pad::Never, {KeyAction::Code, ABC_ZOOM_OUT}},
    {Qt::Key_Minus, Pad::Only, {KeyAction::Code, ABC_ZOOM_OUT}},
    {Qt::Key_Z, Pad::Never, {KeyAction::Code, ABC_ZOOM_IN}},
    {Qt::Key_Plus, Pad::Only, {KeyAction::Code, ABC_ZOOM_IN}},
    {Qt::Key_F1, Pad::Never, {KeyAction::About}},
    {Qt::Key_F3, Pad::Never, {KeyAction::Code, ABC_FIND}},
    // Keys other viewers' users reach for, on keys the map leaves free.
    {Qt::Key_Home, Pad::Never, {KeyAction::First}},
    {Qt::Key_End, Pad::Never, {KeyAction::Last}},
    {Qt::Key_Q, Pad::Never, {KeyAction::Code, ABC_EXIT}},
    {Qt::Key_1, Pad::Never, {KeyAction::NaturalSize}},
}};

}  // namespace

std::optional<KeyCommand> LookupKey(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::AltModifier) {
        if (key == Qt::Key_F4) return KeyCommand{KeyAction::Exit};
        return std::nullopt;
    }
    const bool onPad = modifiers & Qt::KeypadModifier;
    if (key == Qt::Key_R && !onPad && (modifiers & Qt::ShiftModifier)) return KeyCommand{KeyAction::RotateBack};
    for (const KeyRow& row : KeyTable) {
        if (row.key != key) continue;
        if ((row.pad == Pad::Only && !onPad) || (row.pad == Pad::Never && onPad)) continue;
        return row.command;
    }
    return std::nullopt;
}

}  // namespace vantrel
