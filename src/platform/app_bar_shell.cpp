/*
 * Picks the docking service at run time; when the X11 shell does not open on xcb, the
 * screen-geometry one steps in.
 */
#include "platform/app_bar_shell.h"

#include "platform/screen_app_bar_shell.h"
#include "platform/x11_app_bar_shell.h"

#include <QGuiApplication>

namespace vantrel {

std::unique_ptr<AppBarShell> OpenAppBarShell() {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (auto x11 = X11AppBarShell::Open()) return x11;
    return std::make_unique<ScreenAppBarShell>();
}

}  // namespace vantrel
