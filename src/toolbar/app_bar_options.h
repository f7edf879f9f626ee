#pragma once

#include "platform/app_bar_shell.h"

namespace vantrel {

// The docking state of the toolbar's app bar.
struct AppBarOptions {
    bool autoHide = false;  // auto-hide mode is on
    bool onTop = true;      // the bar was last made topmost
    bool hiding = false;    // auto-hide mode and the bar is shrunk to its hidden strip
    unsigned edge = AppBarShell::ABE_TOP;
    int width = 0;   // thickness in pixels when docked at the left or right edge
    int height = 0;  // thickness in pixels when docked at the top or bottom edge
};

}  // namespace vantrel
