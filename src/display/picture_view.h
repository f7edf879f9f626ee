#pragma once

#include "base/rect.h"
#include "display/picture_cache.h"
#include "display/picture_painter.h"
#include "display/repaint_planner.h"

#include <QObject>
#include <QPoint>
#include <QRegion>
#include <QString>

#include <optional>

class QPaintDevice;
class QPainter;
class QWidget;

namespace vantrel {

struct CPictureItem;
class CPictureImage;
class CSlideShow;
class CVantrelSettings;
class Prompts;

// What painting asks of the window around it; the main window implements it, forwarding the
// toolbar's part to the toolbar.
class PicturePainterHost : public PictureCacheHost {
public:
    // The toolbar: whether it exists yet, whether it hides itself, the height of its client area.
    virtual bool HasToolbar() = 0;
    virtual bool ToolbarAutoHide() = 0;
    virtual int ToolbarHeight() = 0;
    virtual void PlaySlideSound() = 0;
    // Repaint the whole window with erase, after this paint (never a repaint from inside it).
    virtual void InvalidateWindow() = 0;
};

// What the window tells one paint.
struct PaintFrame {
    Rect client;      // the picture area now (K), in its own coordinates: the main window computes it
    Rect clientRect;  // the client rectangle recorded at start-up, the window over the whole screen
    int dpiX = 96;    // logical dots per inch
    int dpiY = 96;
    // Device pixels per logical pixel: pictures are decoded and drawn at device pixels, laid out
    // in logical ones.
    qreal devicePixelRatio = 1;
    bool visible = true;
    // The part of the client area to paint, in its coordinates (the paint event's region); empty
    // means all of it. Nothing is drawn outside it, and inside it the pixels are those of a full
    // paint.
    QRegion region;
    // The update asked for the background to be erased first (every invalidation of the picture
    // area does).
    bool erase = true;
    // A repaint of the picture already painted, for a frame of a cross-fade or of an animation: no
    // slide sound.
    bool repeat = false;
    // A later frame of the animated picture of list entry animationIndex, drawn in its place (with
    // the entry's quarter turns); none: the picture itself shows its first frame.
    const QImage* animationFrame = nullptr;
    int animationIndex = -1;
    // The left-button drag of the main window.
    bool dragging = false;
    QPoint dragStart;
    QPoint dragPoint;
};

// The picture view of the main window: each paint takes the picture from the cache, lays it out
// (natural size or fitted, zoomed and panned), has the painter draw it with the background, its
// caption, the "Loading..." text and the status line, and tells the planner what is on screen.
// While no picture is current the start picture shows.
//
// The main window owns one (after its settings, slide show and start picture) and calls it from
// paintEvent, with the attribute Qt::WA_OpaquePaintEvent set so that Qt itself clears nothing and
// the optimized background painting keeps the area under the picture.
//
// Its `painting` flag is the window's: whoever must keep an erase from asking for a repaint sets it.
class CPictureView {
public:
    CPictureView(CVantrelSettings& settings, CSlideShow& show, CPictureImage& startImage, PicturePainterHost& host,
                 Prompts& prompts, QWidget* messageOwner = nullptr);
    CPictureView(const CPictureView&) = delete;
    CPictureView& operator=(const CPictureView&) = delete;

    // The erase of the background: fills K, and outside a paint shows the start picture (no current
    // picture) or asks for a full repaint. OnPaint runs it itself when the frame asks for an erase.
    bool OnEraseBkgnd(QPainter& painter, const PaintFrame& frame);
    // One paint. Never throws: an error shows the paint error message once the paint is over.
    void OnPaint(QPainter& painter, const PaintFrame& frame);
    // The picture area of the frame is known (the window placed, the toolbar docked): the start-up's
    // early picture is decoded at the size it will be drawn at, while the window's start goes on. The
    // first paint without a picture tells it otherwise.
    void EarlyPictureArea(const PaintFrame& frame);

    // The part of the window the item's caption takes in the paints of now, laid out as the paint
    // lays it out for the device painted on: an empty region without a caption or a valid
    // placement. Nothing when it cannot be known: the item is not the picture last painted.
    std::optional<QRegion> CaptionRegion(const CPictureItem& item, const QPaintDevice* device) const;

    // What a move to the current position must repaint when only the picture changes: the old
    // picture and caption as last painted and the new ones where they will be drawn, the rest of
    // the window keeping its background. Nothing, and so a full repaint, whenever the window's look
    // may have changed (colours, fonts, stretching, size, toolbar, a move, a drag), the old picture
    // was not drawn opaque, or the new one is not held in memory with its size known. `frame` is
    // the window now, as its next paint will see it (its region is not used).
    std::optional<QRegion> StepRegion(const PaintFrame& frame, const QPaintDevice* device);
    // The update now asked for is the one of the step's region: its paint checks that the region
    // held what it drew and asks for a full repaint if not.
    void ExpectStep() { planner.ExpectStep(); }

    // The natural-size view: every picture at one picture pixel per device pixel, centred, and
    // moved by dragging along each side where it is larger than the window. A state of the window
    // (off at start, never stored): it holds while stepping, and turning it off brings back each
    // picture's own zoom and pan untouched.
    bool NaturalSize() const { return naturalSize; }
    void SetNaturalSize(bool on);

    // The list entry of the picture last painted (-1 after a paint without one) and where it went.
    int PaintedIndex() const { return planner.Painted().index; }
    Rect PaintedRect() const { return planner.Painted().rect; }

    CPictureCache& Cache() { return cache; }
    // Memory mode 0: how often the picture on screen was decoded.
    int DecodeCount() const { return cache.DecodeCount(); }

    // Set while a paint runs; the slide show's clear sets it too, so that its erase asks for no
    // repaint.
    bool painting = false;

    static const QString PaintErrorText;

private:
    void Paint(QPainter& painter, const PaintFrame& frame);
    void DrawStartPicture(QPainter& painter, const Rect& k, const QRegion& area);
    // Where the entry's picture goes in K: laid out, zoomed and panned by the frame's drag (kept in
    // the item).
    Rect LayOut(CPictureItem& item, const CPictureImage& image, const Rect& k, const PaintFrame& frame);
    // What lays out a picture before it is drawn, copied so that a worker can use it.
    struct PlannedLayout {
        Rect k;
        qreal devicePixelRatio = 1;
        int dpiX = 96;
        int dpiY = 96;
        bool stretch = false;
        bool naturalSize = false;
        std::optional<Rect> naturalAt;  // where the natural-size view has the picture
        int zoom = 0;
        bool panValid = false;
        Rect panRect;
    };
    PlannedLayout PlanFor(const CPictureItem& item, const Rect& k, const PaintFrame& frame) const;
    // Where the entry's picture will be drawn in K without a drag.
    Rect PlannedRect(const CPictureItem& item, const Rect& k, const PaintFrame& frame) const;
    // The same for a picture of `natural` pixels (with its turns).
    static Rect PlannedRect(const PlannedLayout& plan, QSize natural);
    // The device size of each entry's raster in this frame's picture area K.
    CPictureCache::DrawSizeOf DrawSizeFunction(const Rect& k, const PaintFrame& frame) const;
    // The picture's size in the logical pixels of the frame: one picture pixel per device pixel.
    static QSize LogicalSize(const CPictureImage& image, const PaintFrame& frame);
    // The natural-size view's rectangle for the item: centred, or where the drags moved it.
    Rect NaturalView(const CPictureItem& item, const Rect& centred, const Rect& k, const PaintFrame& frame);
    PaintLook LookOf(const PaintFrame& frame);
    void DrawAnimationFrame(QPainter& painter, const QImage& animationFrame, int quarterTurns, const Rect& r,
                            const Rect& k);
    void ReportPaintError();

    CVantrelSettings& settings;
    CSlideShow& show;
    CPictureImage& startImage;
    PicturePainterHost& host;
    Prompts& prompts;
    QWidget* messageOwner;
    CPictureCache cache;
    // Stands for a picture a worker still reads: nothing held.
    CPictureImage pendingImage;
    CRepaintPlanner planner;
    CPicturePainter painter;
    bool errorPending = false;
    bool naturalSize = false;
    // Where the natural-size view has the picture: for which item and window, the rectangle, and
    // the rectangle a drag started from.
    struct NaturalPan {
        const CPictureItem* item = nullptr;
        Rect k;
        Rect at;
        std::optional<Rect> dragBase;
    } naturalPan;
    // Lives as long as the view: a queued error message dies with it.
    QObject messageContext;
};

// The status line of the picture at display position n (1-based) of c for ShowFileState: the counter,
// then the name (1), the path (2) or the name and the picture's facts (3: pixel size, file size and
// the date taken, each when known, from `image`, the picture read for the paint).
QString StatusLineText(int showFileState, int n, int c, const CPictureItem& item, const CPictureImage* image = nullptr);
// The status line of a picture that cannot be shown: the count, then "Cannot show <name>: <why>".
QString CannotShowText(int n, int c, const CPictureItem& item, PictureFailure failure);
// A file size as people read it: "512 KB", "2.4 MB", "1.2 GB" (1024-based).
QString FileSizeText(qint64 bytes);

}  // namespace vantrel
