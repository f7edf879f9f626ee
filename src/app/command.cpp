/*
 * Turns a plain toolbar number into a Command through an explicit list, so a number outside it
 * gives none.
 */
#include "app/command.h"

namespace vantrel {

std::optional<Command> CommandOfCode(int code) {
    switch (code) {
        case ABC_EXIT:
        case ABC_RUN:
        case ABC_STOP:
        case ABC_SPEED:
        case ABC_LOAD:
        case ABC_NEXT:
        case ABC_PREVIOUS:
        case ABC_VIEW_OFF:
        case ABC_VIEW_ON:
        case ABC_AUTOHIDE_CHANGED:
        case ABC_OPTIONS:
        case ABC_TOGGLE_AUTOHIDE:
        case ABC_ROTATE:
        case ABC_FIND:
        case ABC_ZOOM_IN:
        case ABC_ZOOM_OUT:
        case ABC_ZOOM_RESET:
        case ABC_PICTURE_TEXT:
        case ABC_SAVE_SHOW:
        // The cast keeps the number, as each listed code is its enumerator's value; a new toolbar
        // code needs its own case here.
        case ABC_LOAD_SHOW: return static_cast<Command>(code);
        default: return std::nullopt;
    }
}

}  // namespace vantrel
