#pragma once

#include <QPoint>

namespace vantrel {

// The picture step of one wheel event.
enum class WheelStep { None, Forward, Back };

// Turns the wheel events of one window into picture steps, for the main window and the toolbar
// alike: an event of a notch or more steps once, forward when turned towards the user (a delta of
// 0 or below), back otherwise; the finer steps of precise wheels and touchpads add up, and step once
// when they come to a notch's worth of turning. A sideways turn does not step.
class WheelNotches {
public:
    WheelStep Turn(QPoint angleDelta);

private:
    int remainder = 0;  // fine steps not yet adding up to one notch
};

}  // namespace vantrel
