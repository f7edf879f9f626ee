/*
 * Turns wheel deltas into picture steps, keeping fine turns as a signed sum between calls.
 */
#include "toolbar/wheel_notches.h"

#include <QWheelEvent>

#include <cstdlib>

namespace vantrel {

WheelStep WheelNotches::Turn(QPoint angleDelta) {
    if (angleDelta.y() == 0 && angleDelta.x() != 0) return WheelStep::None;
    constexpr int Notch = QWheelEvent::DefaultDeltasPerStep;
    int steps = angleDelta.y();
    if (steps != 0 && std::abs(steps) < Notch) {
        remainder += steps;
        if (std::abs(remainder) < Notch) return WheelStep::None;
        steps = remainder;
        // The excess is dropped: three deltas of 50 make 150, one step, and counting restarts at
        // 0.
        remainder = 0;
    }
    return steps <= 0 ? WheelStep::Forward : WheelStep::Back;
}

}  // namespace vantrel
