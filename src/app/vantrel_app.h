#pragma once

#include "app/command_line_args.h"
#include "platform/platform.h"

namespace vantrel {

// The program run: a second launch hands its slide show, its pictures and folders (or a request
// for a folder) to the running window and ends; otherwise the main window runs until the user
// quits.
class CVantrelApp {
public:
    explicit CVantrelApp(Platform& platform) : platform(platform) {}

    // The whole run; the process's exit code.
    int Run(const QStringList& args);

    CCommandLineArgs commandLine;

private:
    // True when a running instance took the hand-off.
    bool HandOffToRunningInstance();

    Platform& platform;
};

}  // namespace vantrel
