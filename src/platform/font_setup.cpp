#include "platform/font_setup.h"

#ifdef VANTREL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <QFontDatabase>
#include <QGuiApplication>

namespace vantrel {

FontSetupAhead::FontSetupAhead() {
#ifdef VANTREL_HAVE_FONTCONFIG
    worker = std::thread([] { FcInit(); });
#endif
}

FontSetupAhead::~FontSetupAhead() {
    if (worker.joinable()) worker.join();
}

FontListAhead::FontListAhead() {
    if (qGuiApp) worker = std::thread([] { (void)QFontDatabase::families(); });
}

FontListAhead::~FontListAhead() {
    if (worker.joinable()) worker.join();
}

}  // namespace vantrel
