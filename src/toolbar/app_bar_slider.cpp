#include "toolbar/app_bar_slider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace vantrel {
namespace {

// Right and bottom as the rectangle's exclusive edges.
int Right(const QRect& r) { return r.x() + r.width(); }
int Bottom(const QRect& r) { return r.y() + r.height(); }

}  // namespace

CAppBarSlider::Plan CAppBarSlider::MakePlan(const QRect& current, const QRect& target, int hideDurationMs,
                                            int showDurationMs) {
    Plan plan;
    plan.showing = target.height() > current.height() || target.width() > current.width();
    // Both sides of each axis count, so a bar cut to its strip travels the whole difference.
    plan.distance = QPoint((Right(target) - Right(current)) + (target.left() - current.left()),
                           (Bottom(target) - Bottom(current)) + (target.top() - current.top()));
    if (plan.showing) {
        plan.start = target.translated(-plan.distance);
        plan.durationMs = showDurationMs;
    } else {
        plan.start = current;
        plan.durationMs = hideDurationMs;
    }
    return plan;
}

QPoint CAppBarSlider::PositionAt(const Plan& plan, long long elapsedMs) {
    if (plan.durationMs <= 0) return plan.start.topLeft() + plan.distance;
    const long long t = std::clamp<long long>(elapsedMs, 0, plan.durationMs);
    return {plan.start.x() + static_cast<int>(plan.distance.x() * t / plan.durationMs),
            plan.start.y() + static_cast<int>(plan.distance.y() * t / plan.durationMs)};
}

void CAppBarSlider::Retarget(const QRect& target) {
    pendingTarget = target;
    retargeted = true;
}

void CAppBarSlider::Slide(QWidget& window, const QRect& target) {
    QRect goal = target;
    // A window that already is where it should be has nothing to show: it is placed at once
    // instead of standing still for the whole duration.
    while (hideDuration > 0 && showDuration > 0 && window.geometry() != goal) {
        const Plan plan = MakePlan(window.geometry(), goal, hideDuration, showDuration);
        if (plan.showing) window.setGeometry(plan.start);
        QElapsedTimer clock;
        clock.start();
        retargeted = false;
        for (long long t = clock.elapsed(); t < plan.durationMs && !retargeted; t = clock.elapsed()) {
            window.move(PositionAt(plan, t));
            if (plan.showing) window.repaint();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            const long long left = plan.durationMs - clock.elapsed();
            if (left > 0) QThread::msleep(static_cast<unsigned long>(std::min<long long>(kFrameMs, left)));
        }
        if (!retargeted) break;
        goal = pendingTarget;
    }
    window.setGeometry(goal);
}

}  // namespace vantrel
