#pragma once

#include <thread>

namespace vantrel {

// Fontconfig reads its configuration and font caches (some 4 ms of XML and files here) the first
// time a font is wanted, which is the toolbar's first text. Started before the application object,
// on a thread of its own, that reading runs while Qt connects to the display, and Qt's first font
// finds it done. (Fontconfig sets its configuration up once, atomically: should Qt ask while the
// thread still reads, one of the two readings is kept.) Without fontconfig's headers at build time
// it does nothing.
class FontSetupAhead {
public:
    FontSetupAhead();
    // Waits for the thread.
    ~FontSetupAhead();
    FontSetupAhead(const FontSetupAhead&) = delete;
    FontSetupAhead& operator=(const FontSetupAhead&) = delete;

private:
    std::thread worker;
};

// Qt's list of the system's fonts, made on a thread of its own while the window is made (the
// toolbar's first text would otherwise wait some milliseconds for it; Qt's font database is
// thread-safe, so a text that wants it meanwhile waits for the thread instead). Made once the
// application object exists, and waited for before it goes.
class FontListAhead {
public:
    FontListAhead();
    // Waits for the thread.
    ~FontListAhead();
    FontListAhead(const FontListAhead&) = delete;
    FontListAhead& operator=(const FontListAhead&) = delete;

private:
    std::thread worker;
};

}  // namespace vantrel
