/*
 * Moves slow font preparation onto background threads; an empty jthread means that nothing was
 * started.
 */
#include "platform/font_setup.h"

#ifdef VANTREL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <QFontDatabase>
#include <QGuiApplication>

namespace vantrel {

std::jthread SetUpFontsAhead() {
#ifdef VANTREL_HAVE_FONTCONFIG
    return std::jthread([] { FcInit(); });
#else
    return {};
#endif
}

std::jthread ListFontsAhead() {
    // Qt's font database needs the application object.
    if (!qGuiApp) return {};
    return std::jthread([] { (void)QFontDatabase::families(); });
}

}  // namespace vantrel
