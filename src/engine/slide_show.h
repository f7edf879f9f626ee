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
    // Dispatch pending events, so the window stays alive during long work.
    virtual void PumpMessages() = 0;
    // The toolbar's picture-view toggle and its state.
    virtual bool IsViewOff() = 0;
    virtual void ToggleView() = 0;
    // Ask for a folder and load it (run with an empty list).
    virtual void LoadPicturesFromFolder() = 0;
};

// The slide show: the picture list, the position on screen, the second count towards the next
// slide, the running state and the display order. Knows nothing of windows.
class CSlideShow {
public:
    CSlideShow(CVantrelSettings& settings, SlideShowHost& host);

    CPictureList pictures;
    std::int32_t current = -1;    // display position on screen; -1 = none (the start picture shows)
    std::int32_t previous = -1;   // position shown before current
    std::uint32_t tickCount = 3;  // seconds counted towards the next slide
    std::int32_t running = 1;
    std::int32_t randomPicks = 0;  // draws in the current random cycle

    void StartShow();
    void StopShow();
    bool IsShowStopped() const { return running == 0; }
    // The counting part of a timer tick (after the pump and the pointer check).
    void OnTimerTick();
    // The run command.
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
    // Pumps, then repaints when the position is valid.
    bool ShowPictureAt(int position);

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
    void ForgetRandomDraw() { drawnIndex = -1; }

    CVantrelSettings& settings;
    SlideShowHost& host;
    MsvcRand rand;
    // The random draw for the picture on screen, and what it was drawn for.
    int drawnIndex = -1;
    int drawnPosition = -1;
    int drawnCount = -1;
};

}  // namespace vantrel
