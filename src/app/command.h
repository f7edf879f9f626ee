#pragma once

#include "toolbar/app_bar_codes.h"

#include <optional>

namespace vantrel {

// Every command of the main window. The first ones are the toolbar's codes (same numbers, so a
// code and its command are one); the others are the window's own, which only its keys, menu and
// mouse give.
enum class Command : int {
    Quit = ABC_EXIT,  // the quit question
    Run = ABC_RUN,
    Stop = ABC_STOP,
    Speed = ABC_SPEED,  // argument: the interval in seconds
    Load = ABC_LOAD,
    Next = ABC_NEXT,
    Previous = ABC_PREVIOUS,
    ViewOff = ABC_VIEW_OFF,
    ViewOn = ABC_VIEW_ON,
    AutoHideChanged = ABC_AUTOHIDE_CHANGED,  // argument: the new auto-hide flag
    Options = ABC_OPTIONS,
    ToggleAutoHide = ABC_TOGGLE_AUTOHIDE,
    Rotate = ABC_ROTATE,
    Find = ABC_FIND,
    ZoomIn = ABC_ZOOM_IN,
    ZoomOut = ABC_ZOOM_OUT,
    ZoomReset = ABC_ZOOM_RESET,
    PictureText = ABC_PICTURE_TEXT,
    SaveShow = ABC_SAVE_SHOW,
    LoadShow = ABC_LOAD_SHOW,

    RunOrStop = 100,        // Run when the show is stopped, else Stop
    SpeedStep,              // argument: seconds added to the interval
    ViewToggle,             // the toolbar's picture-view toggle
    About,                  // the about box; argument AboutOwnedByToolbar: owned by the toolbar
    Exit,                   // the exit question (Alt+F4, closing the window)
    First,                  // the first picture
    Last,                   // the last picture
    RotateBack,             // a quarter turn counter-clockwise
    RotateWithShowStopped,  // Rotate with a running show stopped meanwhile
    NaturalSize,            // natural size on or off
    Wallpaper,              // the picture on screen as the desktop wallpaper
    SaveAsBitmap,
    ClearShow,
    Website,  // the product web page
    Print,
};

// The argument of Command::About that has the toolbar own the box (F1 on the toolbar).
inline constexpr int AboutOwnedByToolbar = 1;

// A command with its argument: what a row of the key table or the context menu runs.
struct CommandCall {
    Command command;
    int argument = 0;
    bool operator==(const CommandCall&) const = default;
};

// The command of a toolbar code; none for a code that names no command.
std::optional<Command> CommandOfCode(int code);

}  // namespace vantrel
