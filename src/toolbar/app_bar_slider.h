#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace vantrel {

// One slide of the app bar between its shown and hidden places. Positions follow the time since
// the start, so a slide lasts its duration on any machine and always ends exactly on the target.
class CAppBarSlider {
public:
    static constexpr int kHideDurationMs = 400;
    static constexpr int kShowDurationMs = 200;
    // Pause between frames, in milliseconds (about 100 frames a second).
    static constexpr int kFrameMs = 10;

    // Where a slide starts, how far it travels and for how long.
    struct Plan {
        QRect start;      // the window's rectangle at the first frame
        QPoint distance;  // total movement of the top-left corner
        int durationMs = 0;
        bool showing = false;  // the bar grows into view (else it moves out, keeping its size)
    };

    CAppBarSlider() = default;
    CAppBarSlider(int hideDurationMs, int showDurationMs)
        : hideDuration(hideDurationMs), showDuration(showDurationMs) {}

    // The slide from the window's current rectangle to the target. It shows the bar when the target
    // is taller or wider; a shown bar starts offset by the travel, at the target's size.
    static Plan MakePlan(const QRect& current, const QRect& target, int hideDurationMs, int showDurationMs);
    // The top-left corner after `elapsedMs` (integer arithmetic, truncating).
    static QPoint PositionAt(const Plan& plan, long long elapsedMs);

    // Moves the window to the target. Events other than user input keep being served while it
    // runs, so the window system shows every frame; a request for another slide meanwhile
    // (Retarget) turns this one towards the new target.
    void Slide(QWidget& window, const QRect& target);
    void Retarget(const QRect& target);

    int HideDuration() const { return hideDuration; }
    int ShowDuration() const { return showDuration; }

private:
    int hideDuration = kHideDurationMs;
    int showDuration = kShowDurationMs;
    QRect pendingTarget;
    bool retargeted = false;
};

}  // namespace vantrel
