#pragma once

#include "app/command.h"

#include <QRegion>

#include <functional>
#include <utility>

namespace vantrel {

// What a command leaves to repaint: nothing, the whole window, or a region of it.
struct Repaint {
    enum class Kind { None, Window, Region };
    Kind kind = Kind::None;
    QRegion region;  // window coordinates, for Kind::Region

    static Repaint Nothing() { return {}; }
    static Repaint Whole() { return {Kind::Window, {}}; }
    static Repaint Only(QRegion region) { return {Kind::Region, std::move(region)}; }
};

// What a command gives back: the toolbar callback's result (0 when it could not act, 1 else) and
// what it leaves to repaint.
struct CommandResult {
    int value = 1;
    Repaint repaint;

    static CommandResult Acted(bool acted, Repaint repaint = Repaint::Nothing()) {
        return {acted ? 1 : 0, std::move(repaint)};
    }
};

// What the dispatcher drives: the main window.
class CommandTarget {
public:
    // Keeps `command` in the window's queue when a load (or the find search) runs; false when
    // none runs.
    virtual bool DeferDuringLoad(std::function<void()> command) = 0;
    // Whether a command that waited for a load still applies once it is over.
    virtual bool StillApplies(Command command) = 0;
    // The window is busy from the first call to the last call of the second (hand-offs wait).
    virtual void EnterBusy() = 0;
    virtual void LeaveBusy() = 0;
    // The command's action.
    virtual CommandResult RunCommand(Command command, int argument) = 0;
    virtual void ApplyRepaint(const Repaint& repaint) = 0;
    // An action ended in an exception.
    virtual void ReportUnexpectedError() = 0;

protected:
    ~CommandTarget() = default;
};

// The one road of every command, whatever gave it (keys, wheel, mouse, context menu, toolbar):
// it waits for a running load, marks the window busy, shows the wait cursor, guards against an
// exception, runs the action and does the one repaint the action asks for.
class CCommandDispatcher {
public:
    explicit CCommandDispatcher(CommandTarget& target) : target(target) {}

    // The result of the command (1 when it waits for a load).
    int Dispatch(Command command, int argument = 0);
    int Dispatch(const CommandCall& call) { return Dispatch(call.command, call.argument); }

private:
    CommandTarget& target;
};

}  // namespace vantrel
