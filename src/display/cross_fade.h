#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>

class QPainter;

namespace vantrel {

// The cross-fade from one picture to the next, as two layers of whole window frames: the frame on
// screen before the change is kept, and while the fade runs each paint draws the arriving frame
// and the leaving one over it, its opacity going from 1 to 0 over the length of the fade. Whole
// frames are kept (not the leaving picture's decoded raster) because in memory mode 0 that raster
// is gone once the next picture is read, and the caption and background fade with their picture.
//
// A precise timer asks for a frame about 60 times a second; the progress comes from a monotonic
// clock, which tests replace with their own.
class CCrossFade : public QObject {
public:
    // `frameDue` repaints the window: called for every frame of a running fade and once when it
    // ends.
    explicit CCrossFade(std::function<void()> frameDue);

    // Starts a fade from `leaving` (the window's frame now) of `lengthMs` milliseconds; a length of
    // 0 or less ends any fade instead.
    void Start(QImage leaving, int lengthMs);
    // Ends the fade at once; the next paint shows the arriving frame alone.
    void End();
    bool Running() const { return !leaving.isNull(); }

    // Draws the layers for one paint: the arriving frame, then the leaving one at its opacity now
    // (a fade whose time is over ends here and draws the arriving frame alone).
    void Draw(QPainter& painter, const QImage& arriving);
    // The leaving frame's opacity now: 1 at the start, 0 at the end.
    qreal LeavingOpacity() const;

    // True when the paint about to run only redraws the picture already painted: every paint of a
    // running fade after its first, and the one that ends it. Such a paint plays no slide sound.
    bool RepeatsPicture() const { return (Running() && framesDrawn > 0) || endPaintDue; }
    // Paints drawn by the fades (both layers), for measuring how smooth they are.
    int FramesDrawn() const { return framesDrawn; }

    // Milliseconds on a monotonic clock.
    std::function<qint64()> clock;
    // About 60 frames a second.
    static constexpr int FrameIntervalMs = 16;

private:
    void Tick();

    std::function<void()> frameDue;
    QImage leaving;
    qint64 startMs = 0;
    int lengthMs = 0;
    int framesDrawn = 0;
    bool endPaintDue = false;
    QElapsedTimer elapsed;
    QTimer timer;
};

}  // namespace vantrel
