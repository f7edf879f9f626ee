#pragma once

namespace vantrel {

// The notification message of every command, and its codes (wParam). The toolbar sends 0..15; the
// main window sends 16..21 to itself. Codes 7 and 14 are not used.
constexpr unsigned WM_APPBAR_CALLBACK = 23303;

enum AppBarCode : int {
    ABC_EXIT = 0,
    ABC_RUN = 1,
    ABC_STOP = 2,
    ABC_SPEED = 3,  // lParam: interval in seconds
    ABC_LOAD = 4,
    ABC_NEXT = 5,
    ABC_PREVIOUS = 6,
    ABC_VIEW_OFF = 8,
    ABC_VIEW_ON = 9,
    ABC_AUTOHIDE_CHANGED = 10,  // lParam: the new auto-hide flag
    ABC_OPTIONS = 11,
    ABC_TOGGLE_AUTOHIDE = 12,
    ABC_ROTATE = 13,
    ABC_FIND = 15,
    ABC_ZOOM_IN = 16,
    ABC_ZOOM_OUT = 17,
    ABC_ZOOM_RESET = 18,
    ABC_PICTURE_TEXT = 19,
    ABC_SAVE_SHOW = 20,
    ABC_LOAD_SHOW = 21,
};

}  // namespace vantrel
