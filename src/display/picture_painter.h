#pragma once

#include "display/picture_image.h"
#include "display/picture_layout.h"
#include "display/picture_preloader.h"
#include "engine/rect.h"
#include "persistence/log_font.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <optional>

class QPaintDevice;
class QPainter;
class QWidget;

namespace vantrel {

struct CPictureItem;
class CSlideShow;
class CVantrelSettings;
class Prompts;

// What painting asks of the window around it; the main window implements it, forwarding the
// toolbar's part to the toolbar.
class PicturePainterHost {
public:
    virtual ~PicturePainterHost() = default;
    // The toolbar: whether it exists yet, whether it hides itself, the height of its client area.
    virtual bool HasToolbar() = 0;
    virtual bool ToolbarAutoHide() = 0;
    virtual int ToolbarHeight() = 0;
    // The toolbar's status text: replace (and remember) or append; Restore brings the remembered
    // text back.
    virtual void SetStatusText(const QString& text, bool append) = 0;
    virtual void RestoreStatusText() = 0;
    virtual void PlaySlideSound() = 0;
    // Moves the main window to the rectangle, given relative to the screen the window fills (the
    // start-up client rectangle's coordinates). May take effect after the paint.
    virtual void MoveWindow(const Rect& rect) = 0;
    // Repaint the whole window with erase, after this paint (never a repaint from inside it).
    virtual void InvalidateWindow() = 0;
};

// What the window tells one paint.
struct PaintFrame {
    Rect client;      // the window's client rectangle now (K)
    Rect clientRect;  // the client rectangle recorded at start-up, the window over the whole screen
    int dpiX = 96;    // logical dots per inch
    int dpiY = 96;
    bool visible = true;
    // The part of the client area to paint, in its coordinates (the paint event's region); empty
    // means all of it. Nothing is drawn outside it, and inside it the pixels are those of a full
    // paint.
    QRegion region;
    // The update asked for the background to be erased first (every invalidation of the picture
    // area does).
    bool erase = true;
    // The left-button drag of the main window.
    bool dragging = false;
    QPoint dragStart;
    QPoint dragPoint;
};

// The painting of the main window: the start picture while no picture is current, else the current
// picture laid out at natural size or fitted, zoomed and panned, with the background around it, its
// caption, the "Loading..." text and the status line, decoding according to the memory mode.
//
// The main window owns one (after its settings, slide show and start picture) and calls it from
// paintEvent, with the attribute Qt::WA_OpaquePaintEvent set so that Qt itself clears nothing and
// the optimized background painting keeps the area under the picture:
//
//     void CVantrelDlg::paintEvent(QPaintEvent*) {
//         QPainter painter(this);
//         picturePainter.OnPaint(painter, {.client = {0, 0, width(), height()},
//                                          .clientRect = {0, 0, clientRect.width(), clientRect.height()},
//                                          .dpiX = logicalDpiX(), .dpiY = logicalDpiY(),
//                                          .visible = isVisible(), .region = event->region(), .erase = true,
//                                          .dragging = dragging, .dragStart = dragStart,
//                                          .dragPoint = dragPoint});
//     }
//
// Its `painting` flag is the window's: whoever must keep an erase from asking for a repaint sets it.
class CPicturePainter {
public:
    CPicturePainter(CVantrelSettings& settings, CSlideShow& show, CPictureImage& startImage, PicturePainterHost& host,
                    Prompts& prompts, QWidget* messageOwner = nullptr);
    CPicturePainter(const CPicturePainter&) = delete;
    CPicturePainter& operator=(const CPicturePainter&) = delete;

    // The erase of the background: fills K, and outside a paint shows the start picture (no current
    // picture) or asks for a full repaint. OnPaint runs it itself when the frame asks for an erase.
    bool OnEraseBkgnd(QPainter& painter, const PaintFrame& frame);
    // One paint. Never throws: an error shows the paint error message once the paint is over.
    void OnPaint(QPainter& painter, const PaintFrame& frame);

    // The text at the OutTextPlacement position, in TextColor and the painter's current font, when
    // ShowLoadingText is on.
    // Drawn only where it meets `area` (empty: everywhere).
    void DrawLoadingText(QPainter& painter, const Rect& k, const QString& text, const QRegion& area = {});
    // Fills K minus the picture rectangle with BkColor, through a clip region (within the painter's
    // own clip).
    void FillOutsidePicture(QPainter& painter, const Rect& k, const Rect& picture);
    // The rectangle grown by the item's zoom steps, for the slot's stored size.
    static Rect ApplyZoom(const CPictureImage& slot, int dpiX, int dpiY, const Rect& rect, int steps);
    // Moves a zoomed, fitted rectangle by the frame's drag and keeps the pan in the item.
    static Rect ApplyPan(const Rect& rect, const Rect& k, CPictureItem& item, const PaintFrame& frame);

    // The part of the window the item's caption takes in the paints of now, laid out as the paint
    // lays it out for the device painted on: an empty region without a caption or a valid
    // placement. Nothing when it cannot be known: the item is not the picture last painted.
    std::optional<QRegion> CaptionRegion(const CPictureItem& item, const QPaintDevice* device) const;

    // What a move to the current position must repaint when only the picture changes: the old
    // picture and caption as last painted and the new ones where they will be drawn, the rest of
    // the window keeping its background. Nothing, and so a full repaint, whenever the window's look
    // may have changed (colours, fonts, stretching, size, toolbar, a move, a drag), the old picture
    // was not drawn opaque, or the new one is not held in memory with its size known. `frame` is
    // the window now, as its next paint will see it (its region is not used). The paint that
    // follows checks that its region held what it drew and asks for a full repaint if not.
    std::optional<QRegion> StepRegion(const PaintFrame& frame, const QPaintDevice* device);

    // Memory mode 1: the entry to preload after the paint, and the release of all others. The
    // preload runs right after the paint (once it has reached the screen): it reads the next
    // entry's file into its slot and has a worker make its raster at the size it will be drawn.
    int PreloadIndex() const;
    void FreeDistantPictures(int shownIndex);
    // The worker that makes the preloaded rasters.
    CPicturePreloader& Preloader() { return preloader; }

    // Memory mode 0 keeps the picture last shown (its bytes and the raster drawn), so a repaint
    // without change decodes nothing; how often that picture was decoded.
    int DecodeCount() const { return recent.DecodeCount(); }

    // Set while a paint runs; the slide show's clear sets it too, so that its erase asks for no
    // repaint.
    bool painting = false;

    static const QString PaintErrorText;

private:
    void Paint(QPainter& painter, const PaintFrame& frame);
    Rect PlaceBelowToolbar(QPainter& painter, const PaintFrame& frame, const Rect& k);
    bool RequestMove(const Rect& target);
    void DrawStartPicture(QPainter& painter, const Rect& k, const QRegion& area);
    // `index` is the slot's list index (a raster on its way from the preload is waited for), or -1.
    // With eraseUnder the area under a picture that does not cover it is cleared first. A picture
    // outside `area` is neither drawn nor decoded.
    struct SlotDraw {
        Rect rect;                   // where the picture goes
        std::optional<bool> opaque;  // drawn, and then whether it covered its rectangle; not drawn
    };
    SlotDraw DrawSlot(QPainter& painter, const PaintFrame& frame, const Rect& k, const QRegion& area,
                      CPictureItem& item, CPictureImage& slot, int index, bool eraseUnder);
    // Whether a draw at the size may stretch the slot's raster instead of copying it.
    static bool MayStretch(const CPictureImage& slot, QSize drawSize);
    // Draws the part of a stretched picture inside `area` with the pixels of a full paint; with
    // overBackground over the background colour.
    void DrawStretchedRows(QPainter& painter, CPictureImage& slot, const Rect& r, const QRect& client,
                           const QRegion& area, bool overBackground);
    // Where the entry's picture will be drawn in K without a drag.
    Rect PlannedRect(const CPictureItem& item, const Rect& k, int dpiX, int dpiY) const;
    void SchedulePreload(int shownIndex, const Rect& k, const PaintFrame& frame);
    void RunScheduledPreload();
    // Memory mode 0: the picture shown, from the last paint when it is the same file unchanged.
    CPictureImage& RecentPicture(const CPictureItem& item);
    // Memory mode 2: only the picture on screen keeps its raster.
    void KeepRasterOf(int index);
    // Draws the caption where it meets the area; its box (none without a caption).
    std::optional<CaptionBox> DrawCaption(QPainter& painter, const Rect& k, const QRegion& area,
                                          const CPictureItem& item);
    // The caption's box in K, with the line height of the caption font on the device.
    std::optional<CaptionBox> CaptionLayout(const CPictureItem& item, const Rect& k, const QPaintDevice* device) const;
    void Preload(int shownIndex, const Rect& k, int dpiX, int dpiY);
    // The list index of the entry at a display position; -1 when it cannot be known in advance
    // (random order draws at the paint).
    int EntryAt(int position) const;
    void ReportPaintError();

    CVantrelSettings& settings;
    CSlideShow& show;
    CPictureImage& startImage;
    PicturePainterHost& host;
    Prompts& prompts;
    QWidget* messageOwner;
    // The last window move asked for and not yet seen done: asked only once, so a move the window
    // system refuses cannot start an endless repaint.
    std::optional<Rect> requestedMove;
    bool errorPending = false;
    // Everything besides the picture and its caption that a paint's pixels depend on.
    struct PaintLook {
        Rect client;
        Rect clientRect;
        int dpiX = 96;
        int dpiY = 96;
        bool toolbar = false;
        bool toolbarAutoHide = false;
        int toolbarHeight = 0;
        std::uint32_t bkColor = 0;
        std::uint32_t textColor = 0;
        LogFont captionFont;
        std::int32_t stretch = 0;
        std::int32_t optimizedBackground = 0;
        std::int32_t loadingText = 0;
        std::int32_t loadingPlacement = 0;
        std::int32_t memoryMode = 0;
        friend bool operator==(const PaintLook&, const PaintLook&) = default;
    };
    PaintLook LookOf(const PaintFrame& frame);
    // The picture of the last paint that drew one, for what a later change of it must repaint:
    // which entry it was, the picture area K it was laid out in, where the picture and the caption
    // went, whether the picture covered its rectangle, and the look around it. Index -1 after any
    // other paint.
    struct PaintedPicture {
        int index = -1;
        const CPictureItem* item = nullptr;
        QString path;
        int rotation = 0;
        Rect k;
        Rect rect;
        QRect caption;  // empty without a caption
        bool opaque = false;
        PaintLook look;
    };
    // The part a change from the picture painted `before` to one at `rect` with `caption` repaints:
    // both pictures and both captions.
    static QRegion ChangedArea(const PaintedPicture& before, const Rect& rect, const QRect& caption);
    PaintedPicture painted;
    // StepRegion gave the region of the update now pending: its paint checks that it was enough.
    bool stepAnnounced = false;
    // Lives as long as the painter: a queued error message dies with it.
    QObject messageContext;

    // The preload asked for by the last paint in mode 1, run once that paint is over.
    struct PreloadPlan {
        int shownIndex = -1;
        int position = -1;  // the display position painted
        Rect k;
        int dpiX = 96;
        int dpiY = 96;
    };
    PreloadPlan preloadPlan;
    bool preloadQueued = false;
    QObject preloadContext;
    CPicturePreloader preloader;

    // Memory mode 0: the file last shown, with what identified it.
    struct FileStamp {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    CPictureImage recent;
    QString recentPath;
    int recentRotation = 0;
    FileStamp recentStamp;

    int rasterIndex = -1;  // memory mode 2: the entry whose raster is kept
};

// The preload neighbours of a display position among `count` pictures, wrapping; -1 without
// pictures.
int NextIndex(int current, int count);
int PreviousIndex(int current, int count);
// The neighbour in the direction of travel: forward when previous < current; a step from the last
// position to the first counts as forward, one from the first to the last as backward.
int PreloadIndex(int current, int previous, int count);

// The status line of the picture at display position n (1-based) of c for ShowFileState.
QString StatusLineText(int showFileState, int n, int c, const CPictureItem& item);
// The status line of a picture that cannot be shown: the count, then "Cannot show <name>: <why>".
QString CannotShowText(int n, int c, const CPictureItem& item, PictureFailure failure);

// Turns a freshly decoded slot by `rotation` quarter turns clockwise, swapping its stored size with
// each turn.
void TurnSlot(CPictureImage& slot, int rotation);

}  // namespace vantrel
