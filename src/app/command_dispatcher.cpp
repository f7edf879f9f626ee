#include "app/command_dispatcher.h"

#include "platform/wait_cursor.h"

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
        case ABC_LOAD_SHOW: return static_cast<Command>(code);
        default: return std::nullopt;
    }
}

int CCommandDispatcher::Dispatch(Command command, int argument) {
    // The toolbar reports its auto-hide switch as it happens (also inside the auto-hide command);
    // every other command waits for a running load, and runs then if it still applies.
    if (command != Command::AutoHideChanged && target.DeferDuringLoad([this, command, argument] {
            if (target.StillApplies(command)) Dispatch(command, argument);
        }))
        return 1;
    struct Busy {
        CommandTarget& target;
        explicit Busy(CommandTarget& t) : target(t) { target.EnterBusy(); }
        ~Busy() { target.LeaveBusy(); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    } busy(target);
    WaitCursor wait;
    CommandResult result;
    try {
        result = target.RunCommand(command, argument);
    } catch (...) {
        target.ReportUnexpectedError();
        return 0;
    }
    target.ApplyRepaint(result.repaint);
    return result.value;
}

}  // namespace vantrel
