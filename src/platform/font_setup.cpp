#include "platform/font_setup.h"

#ifdef VANTREL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace vantrel {

FontSetupAhead::FontSetupAhead() {
#ifdef VANTREL_HAVE_FONTCONFIG
    worker = std::thread([] { FcInit(); });
#endif
}

FontSetupAhead::~FontSetupAhead() {
    if (worker.joinable()) worker.join();
}

}  // namespace vantrel
