#pragma once

#include <thread>

namespace vantrel {

// Fontconfig reads its configuration and font caches (some 4 ms of XML and files here) the first
// time a font is wanted, which is the toolbar's first text. Started before the application object,
// on the thread returned (joined when it goes), that reading runs while Qt connects to the display,
// and Qt's first font finds it done. (Fontconfig sets its configuration up once, atomically: should
// Qt ask while the thread still reads, one of the two readings is kept.) Without fontconfig's
// headers at build time it starts no thread.
[[nodiscard]] std::jthread SetUpFontsAhead();

// Qt's list of the system's fonts, made on the thread returned while the window is made (the
// toolbar's first text would otherwise wait some milliseconds for it; Qt's font database is
// thread-safe, so a text that wants it meanwhile waits for the thread instead). Called once the
// application object exists; the thread is joined before it goes.
[[nodiscard]] std::jthread ListFontsAhead();

}  // namespace vantrel
