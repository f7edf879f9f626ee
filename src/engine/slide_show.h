#pragma once

#include "engine/msvc_rand.h"
#include "engine/picture_list.h"

#include <QString>

#include <cstdint>

namespace vantrel {

class CVantrelSettings;

// What the slide show reports to, and asks of, the window around it (the main window forwards most
// of it to the toolbar).
class SlideShowHost {
public:
    virtual ~SlideShowHost() = default;
    virtual void SetRunState(bool running) = 0;
    virtual void SetProgressRange(int seconds) = 0;
    virtual void StepProgress() = 0;
    virtual void SetStatusText(const QString& text, bool append = false) = 0;
    virtual void SetSpeedText(int seconds) = 0;
    // Repaint for a change of the picture shown: the window decides how much (a step between two
    // opaque pictures may repaint only them).
    virtual void InvalidatePicture() = 0;
};

// The slide show: the picture list, the position on screen, the second count towards the next
// slide, the running state and the display order. Decides which picture comes next and says so
// through its host; the window switches the view on, loads, pumps and shows the wait cursor around
// the calls. Knows nothing of windows.
class CSlideShow {
public:
    CSlideShow(CVantrelSettings& settings, SlideShowHost& host);

    CPictureList& Pictures() { return pictures; }
    const CPictureList& Pictures() const { return pictures; }
    // Display position on screen; -1 = none (the start picture shows).
    int Current() const { return current; }
    // Position shown before the current one.
    int Previous() const { return previous; }
    // Seconds counted towards the next slide.
    std::uint32_t TickCount() const { return tickCount; }
    // Draws in the current random cycle.
    int RandomPicks() const { return randomPicks; }

    // Set directly: a picture inserted at the position on screen, and fixtures that start from a
    // given state. SetRunning changes the state without telling the host.
    void SetCurrent(int position) { current = position; }
    void SetPrevious(int position) { previous = position; }
    void SetTickCount(std::uint32_t ticks) { tickCount = ticks; }
    void SetRunning(bool run) { running = run ? 1 : 0; }
    void SetRandomPicks(int picks) { randomPicks = picks; }

    void StartShow();
    void StopShow();
    bool IsShowStopped() const { return running == 0; }
    // Empties the list: no position, no count.
    void ClearPictures();
    // A list was loaded: the first picture comes at the next tick. With showSingle a lone
    // picture is shown at once and autorun needs two; without it autorun starts the show whatever
    // the list holds.
    void OnPicturesLoaded(bool showSingle);
    // The counting part of a timer tick (after the pump and the pointer check).
    void OnTimerTick();
    // The run command: starts the show, or stops it when there is nothing to show.
    void Run();
    // Step forward / back; false (nothing done) with an empty list.
    bool StepForward();
    bool StepBack();
    // Steps to the first or the last display position; false (nothing done) with an empty list.
    bool StepToFirst();
    bool StepToLast();
    // The stop command: StopShow and its status text.
    void Stop();
    // The speed command; a negative interval is ignored, a longer one than the settings allow is
    // the longest.
    void SetSpeed(int seconds);

    // Display order.
    void SortPictures();
    // The list index at a display position; in random order every call is a new draw.
    int LookupPicture(int position);
    // Draws a picture not yet shown in the current random cycle; needs a non-empty list (0 otherwise).
    int DrawRandomPicture();
    // The list index of the picture on screen: current itself without sorting, else its lookup. In
    // random order the draw is made once per position on screen, so repaints and the commands on
    // the current picture keep to the picture shown.
    int PictureIndex();

private:
    void Advance(int step);
    bool StepTo(int position, const QString& status);
    void Shown(const QString& status);
    void ForgetRandomDraw() { drawnIndex = -1; }

    CVantrelSettings& settings;
    SlideShowHost& host;
    CPictureList pictures;
    std::int32_t current = -1;
    std::int32_t previous = -1;
    std::uint32_t tickCount = 3;
    std::int32_t running = 1;
    std::int32_t randomPicks = 0;
    MsvcRand rand;
    // The random draw for the picture on screen, and what it was drawn for.
    int drawnIndex = -1;
    int drawnPosition = -1;
    int drawnCount = -1;
};

}  // namespace vantrel
