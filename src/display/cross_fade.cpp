/*
 * Start keeps the leaving frame and starts the timer, each Tick asks for a repaint through
 * frameDue, and Draw paints with an opacity worked out from the clock. A non-null leaving image is
 * what marks a fade as running, so a fade finishes when End or Draw releases that image.
 */
#include "display/cross_fade.h"

#include <QPainter>

#include <algorithm>

namespace vantrel {

CCrossFade::CCrossFade(std::function<void()> frameDue) : frameDue(std::move(frameDue)) {
    elapsed.start();
    clock = [this] { return elapsed.elapsed(); };
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(FrameIntervalMs);
    connect(&timer, &QTimer::timeout, this, &CCrossFade::Tick);
}

void CCrossFade::Start(QImage from, int length) {
    if (length <= 0 || from.isNull()) {
        End();
        return;
    }
    leaving = std::move(from);
    lengthMs = length;
    startMs = clock();
    framesDrawn = 0;
    endPaintDue = false;
    timer.start();
}

void CCrossFade::End() {
    timer.stop();
    if (!Running()) return;
    leaving = QImage();
    // Set before the callback, so a repaint made inside frameDue already counts as a repeat; Draw
    // clears it.
    endPaintDue = true;
    if (frameDue) frameDue();
}

qreal CCrossFade::LeavingOpacity() const {
    if (!Running()) return 0;
    const qint64 gone = clock() - startMs;
    // Start admits only positive lengths, so the division is sound. 50 ms into a 200 ms fade gives
    // 0.75; at 300 ms the clamp holds it at 0.
    return 1 - std::clamp(static_cast<qreal>(gone) / lengthMs, qreal(0), qreal(1));
}

void CCrossFade::Draw(QPainter& painter, const QImage& arriving) {
    endPaintDue = false;
    painter.drawImage(QPointF(0, 0), arriving);
    if (!Running()) return;
    const qreal opacity = LeavingOpacity();
    ++framesDrawn;
    if (opacity <= 0) {
        // The last frame is the arriving one alone; no further paint is needed.
        timer.stop();
        leaving = QImage();
        return;
    }
    painter.save();
    painter.setOpacity(opacity);
    painter.drawImage(QPointF(0, 0), leaving);
    painter.restore();
}

void CCrossFade::Tick() {
    if (!Running()) {
        timer.stop();
        return;
    }
    if (LeavingOpacity() <= 0) {
        End();
        return;
    }
    if (frameDue) frameDue();
}

}  // namespace vantrel
