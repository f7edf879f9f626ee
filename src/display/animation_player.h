#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QObject>
#include <QString>
#include <QTimer>

#include "display/decoders/apng_frames.h"

#include <functional>
#include <memory>
#include <vector>

namespace vantrel {

// Plays an animated picture (GIF, WebP and whatever else Qt's readers animate, and animated PNG
// through ApngFrames) while it is shown:
// frame after frame at the picture's own timing, looping. The picture view shows the first frame
// from the picture itself (and so do saving, the wallpaper and printing); the player supplies the
// frames after it.
//
// Memory follows the memory mode: without memory loading each frame is decoded when it is due and
// only the frame on screen is held; with memory loading the frames of the first loop are kept
// (within a bound) and the later loops decode nothing.
class CAnimationPlayer : public QObject {
public:
    // `frameDue` repaints the picture: called whenever another frame is to be shown.
    explicit CAnimationPlayer(std::function<void()> frameDue);

    // Starts playing the picture at `path` for the list entry `index` when it holds more than one
    // frame; otherwise (or when it cannot be read) nothing plays. keepFrames: memory loading is on.
    bool Start(int index, const QString& path, bool keepFrames);
    void Stop();
    bool Playing() const { return index >= 0; }
    // The list entry playing; -1 when none.
    int Index() const { return index; }
    // The frame on screen: 0 is the first frame, which the picture itself shows.
    int FrameNumber() const { return frameNumber; }
    const QImage& Frame() const { return frame; }
    // How long the frame on screen stays, in milliseconds.
    int DelayMs() const { return delayMs; }
    // Shows the next frame now (the timer calls it when the frame on screen has had its time).
    void Advance();
    // Full loops shown since the start.
    int LoopsShown() const { return loops; }
    // A timed show keeps a short animation on screen until it has played once through: true while
    // it plays, has not yet finished its first loop, and has played for less than LongAnimationMs.
    bool HoldsTheShow() const;
    // Frames held in memory now.
    int FramesHeld() const;

    // Frames are timed by a timer of their own; tests switch it off and call Advance.
    bool timed = true;
    // Frame delays below this (the common reading of a delay of 0 or 1) are taken as DefaultDelayMs.
    static constexpr int ShortestDelayMs = 20;
    static constexpr int DefaultDelayMs = 100;
    // An animation whose first loop lasts longer than this does not hold a timed show.
    static constexpr int LongAnimationMs = 60000;
    // The largest file read for playing, and the most memory the kept frames may take.
    static constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;
    static constexpr qint64 MaxKeptBytes = 512 * 1024 * 1024;

private:
    // Reads the next frame of the reader (from the top again after the last); false when none.
    bool ReadNext();
    void Schedule();
    static int DelayOf(int readerDelay);

    std::function<void()> frameDue;
    int index = -1;
    QByteArray bytes;
    QBuffer buffer;
    std::unique_ptr<QImageReader> reader;
    std::unique_ptr<ApngFrames> apng;  // instead of the reader, for an animated PNG
    bool keepFrames = false;
    struct Kept {
        QImage image;
        int delayMs;
    };
    std::vector<Kept> kept;  // the first loop's frames, when they are kept
    qint64 keptBytes = 0;
    bool allKept = false;  // the whole first loop is in `kept`
    int frameNumber = 0;
    QImage frame;
    int delayMs = DefaultDelayMs;
    int loops = 0;
    qint64 playedMs = 0;
    QTimer timer;
};

}  // namespace vantrel
