#pragma once

#include <Qt>

#include <optional>

namespace vantrel {

// What a key of the main window does. Most keys send one command code; a few decide at the moment
// of handling (run or stop, the picture-view toggle, the speed keys, the about box, Space).
enum class KeyAction {
    Code,
    RunOrStop,
    ViewToggle,
    SpeedUp,
    SpeedDown,
    About,
    SpaceStep,
    Exit,
    First,
    Last,
    RotateBack,
    NaturalSize
};

struct KeyCommand {
    KeyAction action;
    int code = 0;  // for KeyAction::Code
};

// The main window's key map. Ctrl never matters; Shift matters only to Space (handled by the
// caller through SpaceStep) and to R (Shift+R turns the other way); keys held with Alt are not the
// map's, except Alt+F4, which asks to exit.
std::optional<KeyCommand> LookupKey(int key, Qt::KeyboardModifiers modifiers);

}  // namespace vantrel
