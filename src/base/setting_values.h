#pragma once

#include <cstdint>

namespace vantrel {

// The named values of the settings that hold a choice. Each enumeration keeps the stored number
// as its value (the stored forms are these numbers), and converts to it where a number is wanted.

// LoadPicsToMem: which pictures are held in memory.
namespace memory_mode {
enum MemoryMode : std::int32_t {
    None = 0,         // every picture is read when it is shown
    PreloadNext = 1,  // the next picture is prepared after each paint
    AllAtLoad = 2,    // every picture is read while the show is loaded
};
}  // namespace memory_mode
using memory_mode::MemoryMode;

// SortType: the display order.
namespace sort_type {
enum SortType : std::int32_t {
    None = 0,  // list order (a stored show keeps its positions)
    Path = 1,
    Name = 2,
    Date = 3,
    Size = 4,
    Random = 5,
};
}  // namespace sort_type
using sort_type::SortType;

// ShowFileState: what the status text shows besides the counter.
namespace status_mode {
enum StatusMode : std::int32_t {
    Counter = 0,
    CounterAndName = 1,
    CounterAndPath = 2,
    NameAndFacts = 3,  // the counter, the name and the picture's pixel size, file size and date taken
};
}  // namespace status_mode
using status_mode::StatusMode;

// SlideSoundNr: the sound of each new slide; the built-in ones in the order of the options dialog.
namespace slide_sound {
enum SlideSound : std::int32_t {
    None = 0,
    Projector = 1,
    Camera = 2,
    Chimes = 3,
    Glass = 4,
    Swishefx = 5,
    Whoosh = 6,
    OwnFile = 7,  // SlideSoundFile
};
constexpr SlideSound FirstBuiltIn = Projector;
constexpr SlideSound LastBuiltIn = Whoosh;
}  // namespace slide_sound
using slide_sound::SlideSound;

// TransitionMs: the length of the cross-fade between pictures; 0 = none, else MinMs..MaxMs (a
// shorter stored length fades for MinMs).
namespace transition {
constexpr std::int32_t None = 0;
constexpr std::int32_t MinMs = 200;
constexpr std::int32_t MaxMs = 2000;
// The length a stored value fades for: 0 (no fade) or MinMs..MaxMs.
constexpr std::int32_t FadeLength(std::int32_t stored) {
    return stored <= None ? None : stored < MinMs ? MinMs : stored > MaxMs ? MaxMs : stored;
}
}  // namespace transition

}  // namespace vantrel
