/*
 * Finds the command of a key press by walking a constant table from the top. LookupKey hands each
 * row to Fits, which compares the key, then its place on or off the numeric pad, then the
 * modifiers; the first row that fits gives the command with its argument. As the table stands, no
 * press fits two rows: where a key has two, their `held` values exclude each other. A further row
 * for a listed key must keep that up, or its position decides.
 */
#include "app/key_map.h"

namespace vantrel {

namespace {

using C = Command;

// Numeric-pad digits arrive as digits with the keypad flag (Num Lock on); with Num Lock off the
// same keys arrive as arrows and page keys, which the table maps the same way.
constexpr KeyRow KeyTable[] = {
    {Qt::Key_Backspace, Pad::Any, Held::Any, {C::Previous}},
    {Qt::Key_Left, Pad::Any, Held::Any, {C::Previous}},
    {Qt::Key_4, Pad::Only, Held::Any, {C::Previous}},
    {Qt::Key_Return, Pad::Any, Held::Any, {C::RunOrStop}},
    {Qt::Key_Enter, Pad::Any, Held::Any, {C::RunOrStop}},
    {Qt::Key_Escape, Pad::Any, Held::Any, {C::ViewToggle}},
    {Qt::Key_Space, Pad::Any, Held::Shift, {C::Previous}},
    {Qt::Key_Space, Pad::Any, Held::NoShift, {C::Next}},
    {Qt::Key_PageUp, Pad::Any, Held::Any, {C::Rotate}},
    {Qt::Key_PageDown, Pad::Any, Held::Any, {C::Rotate}},
    {Qt::Key_R, Pad::Never, Held::Shift, {C::RotateBack}},
    {Qt::Key_R, Pad::Never, Held::NoShift, {C::Rotate}},
    {Qt::Key_9, Pad::Only, Held::Any, {C::Rotate}},
    {Qt::Key_Slash, Pad::Only, Held::Any, {C::Rotate}},
    {Qt::Key_Up, Pad::Any, Held::Any, {C::SpeedStep, 1}},
    {Qt::Key_8, Pad::Only, Held::Any, {C::SpeedStep, 1}},
    {Qt::Key_Right, Pad::Any, Held::Any, {C::Next}},
    {Qt::Key_6, Pad::Only, Held::Any, {C::Next}},
    {Qt::Key_Down, Pad::Any, Held::Any, {C::SpeedStep, -1}},
    {Qt::Key_3, Pad::Only, Held::Any, {C::SpeedStep, -1}},
    {Qt::Key_C, Pad::Never, Held::Any, {C::ZoomReset}},
    {Qt::Key_E, Pad::Never, Held::Any, {C::PictureText}},
    {Qt::Key_F, Pad::Never, Held::Any, {C::LoadShow}},
    {Qt::Key_L, Pad::Never, Held::Any, {C::Load}},
    {Qt::Key_O, Pad::Never, Held::Any, {C::Options}},
    {Qt::Key_S, Pad::Never, Held::Any, {C::SaveShow}},
    {Qt::Key_T, Pad::Never, Held::Any, {C::ToggleAutoHide}},
    {Qt::Key_F4, Pad::Never, Held::Any, {C::ToggleAutoHide}},
    {Qt::Key_F4, Pad::Any, Held::Alt, {C::Exit}},
    {Qt::Key_X, Pad::Never, Held::Any, {C::ZoomOut}},
    {Qt::Key_Minus, Pad::Only, Held::Any, {C::ZoomOut}},
    {Qt::Key_Z, Pad::Never, Held::Any, {C::ZoomIn}},
    {Qt::Key_Plus, Pad::Only, Held::Any, {C::ZoomIn}},
    {Qt::Key_F1, Pad::Never, Held::Any, {C::About}},
    {Qt::Key_F3, Pad::Never, Held::Any, {C::Find}},
    // Keys other viewers' users reach for, on keys the map leaves free.
    {Qt::Key_Home, Pad::Never, Held::Any, {C::First}},
    {Qt::Key_End, Pad::Never, Held::Any, {C::Last}},
    {Qt::Key_Q, Pad::Never, Held::Any, {C::Quit}},
    {Qt::Key_1, Pad::Never, Held::Any, {C::NaturalSize}},
};

bool Fits(const KeyRow& row, int key, Qt::KeyboardModifiers modifiers) {
    if (row.key != key) return false;
    const bool onPad = modifiers & Qt::KeypadModifier;
    // The same key code comes from both places, so the flag decides: 1 on the pad fails its
    // `Never` row and gives no command, while 4 off the pad fails its `Only` row.
    if ((row.pad == Pad::Only && !onPad) || (row.pad == Pad::Never && onPad)) return false;
    const bool alt = modifiers & Qt::AltModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (row.held) {
        // Refusing Alt here lets Alt+F4 pass over the plain F4 row and reach the Exit row below
        // it.
        case Held::Any: return !alt;
        case Held::Shift: return !alt && shift;
        case Held::NoShift: return !alt && !shift;
        // Shift is not looked at here, so Shift+Alt+F4 gives Exit as well.
        case Held::Alt: return alt;
    }
    // Reached only by a value outside the four enumerators.
    return false;
}

}  // namespace

std::span<const KeyRow> KeyRows() { return KeyTable; }

// Shift+Space stops at the first Space row with Previous; Alt+Space fits neither Space row and
// gives none.
std::optional<CommandCall> LookupKey(int key, Qt::KeyboardModifiers modifiers) {
    for (const KeyRow& row : KeyTable)
        if (Fits(row, key, modifiers)) return row.call;
    return std::nullopt;
}

}  // namespace vantrel
