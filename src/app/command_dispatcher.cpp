#include "app/command_dispatcher.h"

#include "platform/wait_cursor.h"

namespace vantrel {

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
