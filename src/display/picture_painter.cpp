#include "display/picture_painter.h"
#include "platform/file_name_bytes.h"

#include "display/decoders/render_limits.h"
#include "display/picture_image.h"
#include "display/picture_layout.h"
#include "engine/slide_show.h"
#include "persistence/color_ref.h"
#include "persistence/vantrel_settings.h"
#include "platform/prompts.h"
#include "platform/wait_cursor.h"

#include <QFile>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

#include <utility>

namespace vantrel {

namespace {
// Values of LoadPicsToMem.
constexpr int MemoryPreloadNext = 1;
constexpr int MemoryAll = 2;
// Values of SortType that matter here.
constexpr int SortNone = 0;
constexpr int SortRandom = 5;
// Values of ShowFileState.
constexpr int StateName = 1;
constexpr int StatePath = 2;

const QString LoadingText = QStringLiteral("Loading...");
const QString PreloadStatusText = QStringLiteral("    Loading next to mem... ");

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Saves the painter's state and restores it on every way out.
class PainterState {
public:
    explicit PainterState(QPainter& painter) : painter(painter) { painter.save(); }
    ~PainterState() { painter.restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter& painter;
};

// Sets a flag for its lifetime.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag(flag) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag;
};

// Draws a slot into the rectangle; an empty rectangle draws nothing (Draw would take all zeros as
// "natural size").
void DrawInto(QPainter& painter, CPictureImage& slot, const Rect& r) {
    if (slot.IsLoaded() && !r.IsEmpty()) slot.Draw(painter, r.left, r.top, r.right, r.bottom);
}

// Whether a paint of `area` touches the rectangle.
bool Meets(const QRegion& area, const Rect& r) { return !r.IsEmpty() && area.intersects(ToQRect(r)); }

// Decodes an entry into its own slot, turned as the entry says, unless it is there already.
void LoadIntoSlot(CPictureItem& item) {
    if (item.inMemory) return;
    if (!item.image.LoadFromFile(item.path)) return;
    item.inMemory = 1;
    TurnSlot(item.image, item.rotation);
}
}  // namespace

const QString CPicturePainter::PaintErrorText = QStringLiteral(
    "Unexpected error in VTL picturepanting function! \n"
    "Please contact the developer and inform about this error as detailed as possible!!! \n"
    "Contact: " VANTREL_CONTACT
    " \n"
    "Thank you very much for your help!");

int NextIndex(int current, int count) {
    if (count <= 0) return -1;
    return current + 1 > count - 1 ? 0 : current + 1;
}

int PreviousIndex(int current, int count) {
    if (count <= 0) return -1;
    return current - 1 < 0 ? count - 1 : current - 1;
}

int PreloadIndex(int current, int previous, int count) {
    // A step across the ends counts in the direction it was made, either way round.
    bool forward = previous < current;
    if (previous == count - 1 && current == 0)
        forward = true;
    else if (previous == 0 && current == count - 1 && count > 2)
        forward = false;
    return forward ? NextIndex(current, count) : PreviousIndex(current, count);
}

QString StatusLineText(int showFileState, int n, int c, const CPictureItem& item) {
    QString text = QString::number(n) + QStringLiteral(" of ") + QString::number(c) + QStringLiteral("      ");
    if (showFileState == StateName) return text + QStringLiteral("Name:  ") + item.name;
    if (showFileState == StatePath) return text + QStringLiteral("Path:  ") + item.path;
    return text;
}

void TurnSlot(CPictureImage& slot, int rotation) {
    // Four turns are none; a stored rotation out of range costs at most three.
    const int turns = rotation > 0 ? rotation % 4 : 0;
    for (int i = 0; i < turns; ++i) {
        slot.RotateFlip(Rotate90FlipNone);
        std::swap(slot.width, slot.height);
    }
}

CPicturePainter::CPicturePainter(CVantrelSettings& settings, CSlideShow& show, CPictureImage& startImage,
                                 PicturePainterHost& host, Prompts& prompts, QWidget* messageOwner)
    : settings(settings),
      show(show),
      startImage(startImage),
      host(host),
      prompts(prompts),
      messageOwner(messageOwner),
      preloader([this](int index) -> CPictureImage* {
          if (index < 0 || index >= this->show.pictures.Count()) return nullptr;
          CPictureItem& item = this->show.pictures.At(index);
          return item.inMemory ? &item.image : nullptr;
      }) {}

bool CPicturePainter::OnEraseBkgnd(QPainter& painter, const PaintFrame& frame) {
    const Rect& k = frame.client;
    painter.fillRect(ToQRect(k), ToQColor(settings.BkColor));
    if (show.current < 0) {
        // During a paint the paint itself draws the start picture; the default erase has nothing
        // left to do, K already has the background colour.
        if (painting) return true;
        DrawInto(painter, startImage,
                 NaturalLayout(static_cast<int>(startImage.width), static_cast<int>(startImage.height), k));
        return true;
    }
    if (!painting) host.InvalidateWindow();
    return true;
}

void CPicturePainter::OnPaint(QPainter& painter, const PaintFrame& frame) {
    WaitCursor wait;
    FlagScope paintingScope(painting);
    try {
        PainterState state(painter);
        Paint(painter, frame);
    } catch (...) {
        ReportPaintError();
    }
}

void CPicturePainter::Paint(QPainter& painter, const PaintFrame& frame) {
    Rect k = frame.client;
    const PaintedPicture before = std::exchange(painted, PaintedPicture());
    const bool checkStep = std::exchange(stepAnnounced, false);
    // Every fill and picture below is clipped to the area; what lies wholly outside it is skipped.
    const QRect client = ToQRect(frame.client);
    const QRegion area = frame.region.isEmpty() ? QRegion(client) : frame.region.intersected(client);
    if (area != QRegion(client)) painter.setClipRegion(area, Qt::IntersectClip);
    // Nothing reaches the screen before the paint is over, and a picture's paint covers all of K
    // (the picture, then the background around it), so the erase is only needed under a picture
    // that does not cover its rectangle; clearing K first would cost a full-window fill.
    bool erasePending = frame.erase;
    const bool pictureAhead =
        frame.visible && show.current >= 0 && show.pictures.Count() > 0 && settings.UseOptBkgndPaint != 0;
    if (erasePending && !pictureAhead) {
        OnEraseBkgnd(painter, frame);
        erasePending = false;
    }
    if (!settings.UseOptBkgndPaint) painter.fillRect(ToQRect(k), ToQColor(settings.BkColor));
    if (!frame.visible) return;
    if (host.HasToolbar()) k = PlaceBelowToolbar(painter, frame, k);

    // A position past the list (it can only be stale) shows the start picture, as no position does.
    const int count = show.pictures.Count();
    const int index = show.current < 0 || count == 0 ? -1 : show.PictureIndex();
    if (index < 0 || index >= count) {
        if (erasePending) OnEraseBkgnd(painter, frame);
        recent.Free();  // nothing of the list is on screen
        DrawStartPicture(painter, k, area);
        return;
    }

    DrawLoadingText(painter, k, LoadingText, area);
    host.PlaySlideSound();
    CPictureItem& item = show.pictures.At(index);
    host.SetStatusText(StatusLineText(settings.ShowFileState, show.current + 1, count, item), false);

    SlotDraw drawn;
    if (settings.LoadPicsToMem == MemoryAll || settings.LoadPicsToMem == MemoryPreloadNext) {
        recent.Free();
        LoadIntoSlot(item);
        drawn = DrawSlot(painter, frame, k, area, item, item.image, index, erasePending);
    } else {
        // No pictures held in the list (mode 0): the file is decoded for the paint; only the
        // picture on screen stays with the painter, so that a repaint of it decodes nothing.
        if (item.inMemory) {
            item.image.Free();
            item.inMemory = 0;
        }
        CPictureImage& picture = RecentPicture(item);
        drawn = DrawSlot(painter, frame, k, area, item, picture, -1, erasePending);
        item.panRect = drawn.rect;
    }
    const auto box = DrawCaption(painter, k, area, item);

    painted.index = index;
    painted.item = &item;
    painted.path = item.path;
    painted.rotation = item.rotation;
    painted.k = k;
    painted.rect = drawn.rect;
    painted.caption = box ? ToQRect(box->rect) : QRect();
    painted.look = LookOf(frame);
    const bool samePicture = before.index == index && before.item == &item && before.path == item.path &&
                             before.rotation == item.rotation && before.k == k && before.rect == drawn.rect;
    // A part that left the picture out keeps what the last paint of it found.
    painted.opaque = drawn.opaque ? *drawn.opaque : samePicture && before.opaque;
    // A step's update holds only what it expected to change; where it did not hold all that this
    // paint drew, or the new picture lets the background through, the whole window follows.
    if (checkStep && area != QRegion(client)) {
        const bool held = before.index >= 0 && before.look == painted.look && painted.opaque &&
                          (ChangedArea(before, painted.rect, painted.caption).intersected(client) - area).isEmpty();
        if (!held) host.InvalidateWindow();
    }

    if (settings.LoadPicsToMem == MemoryPreloadNext)
        SchedulePreload(index, k, frame);
    else if (settings.LoadPicsToMem == MemoryAll)
        KeepRasterOf(index);
}

CPicturePainter::PaintLook CPicturePainter::LookOf(const PaintFrame& frame) {
    PaintLook look;
    look.client = frame.client;
    look.clientRect = frame.clientRect;
    look.dpiX = frame.dpiX;
    look.dpiY = frame.dpiY;
    look.toolbar = host.HasToolbar();
    if (look.toolbar) {
        look.toolbarAutoHide = host.ToolbarAutoHide();
        look.toolbarHeight = host.ToolbarHeight();
    }
    look.bkColor = settings.BkColor;
    look.textColor = settings.TextColor;
    look.captionFont = settings.LfPicText;
    look.stretch = settings.StretchPics;
    look.optimizedBackground = settings.UseOptBkgndPaint;
    look.loadingText = settings.ShowLoadingText;
    look.loadingPlacement = settings.OutTextPlacement;
    look.memoryMode = settings.LoadPicsToMem;
    return look;
}

QRegion CPicturePainter::ChangedArea(const PaintedPicture& before, const Rect& rect, const QRect& caption) {
    QRegion area = QRegion(ToQRect(before.rect)) | QRegion(ToQRect(rect));
    if (!before.caption.isEmpty()) area |= before.caption;
    if (!caption.isEmpty()) area |= caption;
    return area;
}

std::optional<QRegion> CPicturePainter::StepRegion(const PaintFrame& frame, const QPaintDevice* device) {
    if (!frame.visible || frame.dragging || requestedMove || painted.index < 0 || !painted.opaque) return std::nullopt;
    // Only a picture held in memory has its size known before it is drawn.
    if (settings.LoadPicsToMem != MemoryPreloadNext && settings.LoadPicsToMem != MemoryAll) return std::nullopt;
    if (LookOf(frame) != painted.look) return std::nullopt;
    const int index = EntryAt(show.current);
    if (index < 0) return std::nullopt;
    const CPictureItem& item = show.pictures.At(index);
    if (!item.inMemory || !item.image.IsLoaded()) return std::nullopt;
    const Rect r = PlannedRect(item, painted.k, frame.dpiX, frame.dpiY);
    if (r.IsEmpty()) return std::nullopt;
    const auto box = CaptionLayout(item, painted.k, device);
    stepAnnounced = true;
    return ChangedArea(painted, r, box ? ToQRect(box->rect) : QRect()).intersected(ToQRect(frame.client));
}

CPictureImage& CPicturePainter::RecentPicture(const CPictureItem& item) {
    FileStamp stamp;
    struct stat info {};
    if (::stat(EncodeBytes(item.path).constData(), &info) == 0) {
        stamp.size = info.st_size;
        stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        stamp.inode = info.st_ino;
    }
    const bool same = recent.IsLoaded() && recentPath == item.path && recentRotation == item.rotation &&
                      recentStamp == stamp && stamp.size >= 0;
    if (!same) {
        recent.LoadFromFile(item.path);
        TurnSlot(recent, item.rotation);
        recentPath = item.path;
        recentRotation = item.rotation;
        recentStamp = stamp;
    }
    return recent;
}

void CPicturePainter::KeepRasterOf(int index) {
    if (rasterIndex != index && rasterIndex >= 0 && rasterIndex < show.pictures.Count())
        show.pictures.At(rasterIndex).image.DropRaster();
    rasterIndex = index;
}

Rect CPicturePainter::PlaceBelowToolbar(QPainter& painter, const PaintFrame& frame, const Rect& k) {
    const Rect& full = frame.clientRect;
    if (host.ToolbarAutoHide()) {
        // The hidden toolbar is a thin strip over the window: the window takes the whole screen.
        if (full.Height() != k.Height()) {
            RequestMove(full);
            painter.fillRect(ToQRect(full), ToQColor(settings.BkColor));
        } else {
            requestedMove.reset();
        }
        return full;
    }
    const int toolbarHeight = host.ToolbarHeight();
    if (k.Height() > full.Height() - toolbarHeight) {
        if (RequestMove({full.left, toolbarHeight, full.right, full.bottom})) host.InvalidateWindow();
        // Laid out in the moved window's own coordinates.
        return {full.left, 0, full.right, full.bottom - toolbarHeight};
    }
    requestedMove.reset();
    return k;
}

bool CPicturePainter::RequestMove(const Rect& target) {
    if (requestedMove == target) return false;
    requestedMove = target;
    host.MoveWindow(target);
    return true;
}

void CPicturePainter::DrawStartPicture(QPainter& painter, const Rect& k, const QRegion& area) {
    const Rect r = NaturalLayout(static_cast<int>(startImage.width), static_cast<int>(startImage.height), k);
    if (Meets(area, r)) DrawInto(painter, startImage, r);
    FillOutsidePicture(painter, k, r);
}

CPicturePainter::SlotDraw CPicturePainter::DrawSlot(QPainter& painter, const PaintFrame& frame, const Rect& k,
                                                    const QRegion& area, CPictureItem& item, CPictureImage& slot,
                                                    int index, bool eraseUnder) {
    const int w = static_cast<int>(slot.width);
    const int h = static_cast<int>(slot.height);
    const PictureLayout layout = LayoutPicture(w, h, k, settings.StretchPics != 0);
    Rect r = ApplyZoom(slot, frame.dpiX, frame.dpiY, layout.rect, item.zoom);
    if (!layout.natural) r = ApplyPan(r, k, item, frame);
    const QSize size(r.Width(), r.Height());
    if (index >= 0) preloader.Collect(index, size);
    if (!slot.IsLoaded() || !Meets(area, r)) {
        FillOutsidePicture(painter, k, r);
        // A picture that failed to load covers nothing.
        return {r, slot.IsLoaded() ? std::nullopt : std::optional<bool>(false)};
    }
    const QRect client = ToQRect(frame.client);
    const QRect visible = ToQRect(r).intersected(client);
    const bool opaque = slot.DrawsOpaque(size);
    if (eraseUnder && !opaque) painter.fillRect(visible, ToQColor(settings.BkColor));
    // Where the area leaves part of a stretched picture out, the clipped draw would not give the
    // full paint's pixels (see DrawStretchedRows).
    const bool stretched = MayStretch(slot, size) && !(QRegion(visible) - area).isEmpty();
    if (stretched && (opaque || eraseUnder)) {
        DrawStretchedRows(painter, slot, r, client, area, !opaque);
    } else {
        DrawInto(painter, slot, r);
        // What lay under a see-through picture is known only to a full paint.
        if (stretched) host.InvalidateWindow();
    }
    FillOutsidePicture(painter, k, r);
    return {r, opaque};
}

bool CPicturePainter::MayStretch(const CPictureImage& slot, QSize drawSize) {
    // Decoders make the raster at the size drawn unless that is larger than the picture or than
    // a raster may be.
    const QSize natural = slot.GetSize();
    return drawSize.width() > natural.width() || drawSize.height() > natural.height() || !IsRenderableSize(drawSize);
}

void CPicturePainter::DrawStretchedRows(QPainter& painter, CPictureImage& slot, const Rect& r, const QRect& client,
                                        const QRegion& area, bool overBackground) {
    // A stretched draw works out each pixel from where its row of pixels starts, so a draw clipped
    // to the area differs from the full paint in the lowest bits. The area's rows are drawn whole
    // into a scratch image of the window's size, exactly as the full paint draws them, and only the
    // area is copied. Untouched rows of the scratch image cost no memory.
    const QRegion wanted = area.intersected(ToQRect(r).intersected(client));
    if (wanted.isEmpty()) return;
    const QRect band = wanted.boundingRect();
    const QRect rows(client.left(), band.top(), client.width(), band.height());
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (device && device->devType() == QInternal::Image) format = static_cast<QImage*>(device)->format();
    const qreal ratio = painter.device()->devicePixelRatio();
    QImage scratch((QSizeF(client.x() + client.width(), client.y() + client.height()) * ratio).toSize(), format);
    if (scratch.isNull()) {
        DrawInto(painter, slot, r);
        return;
    }
    scratch.setDevicePixelRatio(ratio);
    {
        QPainter rowPainter(&scratch);
        rowPainter.setRenderHints(painter.renderHints());
        rowPainter.setClipRect(rows);
        if (overBackground) rowPainter.fillRect(rows.intersected(ToQRect(r)), ToQColor(settings.BkColor));
        DrawInto(rowPainter, slot, r);
    }
    PainterState state(painter);
    painter.setClipRegion(wanted, Qt::IntersectClip);
    painter.drawImage(QRectF(rows), scratch, QRectF(QPointF(rows.topLeft()) * ratio, QSizeF(rows.size()) * ratio));
}

Rect CPicturePainter::PlannedRect(const CPictureItem& item, const Rect& k, int dpiX, int dpiY) const {
    const int w = static_cast<int>(item.image.width);
    const int h = static_cast<int>(item.image.height);
    const PictureLayout layout = LayoutPicture(w, h, k, settings.StretchPics != 0);
    const Rect r = vantrel::ApplyZoom(layout.rect, w, h, item.zoom, dpiX, dpiY);
    if (layout.natural) return r;
    return vantrel::ApplyPan(r, k, {false, {}, {}, item.zoom, item.panValid != 0, item.panRect}).rect;
}

Rect CPicturePainter::ApplyZoom(const CPictureImage& slot, int dpiX, int dpiY, const Rect& rect, int steps) {
    return vantrel::ApplyZoom(rect, static_cast<int>(slot.width), static_cast<int>(slot.height), steps, dpiX, dpiY);
}

Rect CPicturePainter::ApplyPan(const Rect& rect, const Rect& k, CPictureItem& item, const PaintFrame& frame) {
    const PanResult pan = vantrel::ApplyPan(
        rect, k, {frame.dragging, frame.dragStart, frame.dragPoint, item.zoom, item.panValid != 0, item.panRect});
    if (pan.panned) {
        item.panRect = pan.rect;
        item.panPoint = frame.dragPoint;
        item.panValid = 1;
    }
    return pan.rect;
}

void CPicturePainter::FillOutsidePicture(QPainter& painter, const Rect& k, const Rect& picture) {
    PainterState state(painter);
    painter.setClipRegion(QRegion(ToQRect(k)) - QRegion(ToQRect(picture)), Qt::IntersectClip);
    painter.fillRect(ToQRect(k), ToQColor(settings.BkColor));
}

void CPicturePainter::DrawLoadingText(QPainter& painter, const Rect& k, const QString& text, const QRegion& area) {
    if (!settings.ShowLoadingText || !painter.isActive()) return;
    const QFontMetrics metrics(painter.font());
    const auto at =
        LoadingTextPosition(settings.OutTextPlacement, k, metrics.horizontalAdvance(text), metrics.height());
    if (!at) return;
    // Glyphs may reach past the advance and the line; their bounding rectangle holds the rest.
    const QRect line(*at, QSize(metrics.horizontalAdvance(text), metrics.height()));
    const QRect inked = metrics.boundingRect(text).translated(at->x(), at->y() + metrics.ascent());
    if (!area.isEmpty() && !area.intersects(line.united(inked))) return;
    PainterState state(painter);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(ToQColor(settings.TextColor));
    painter.drawText(at->x(), at->y() + metrics.ascent(), text);
}

std::optional<CaptionBox> CPicturePainter::CaptionLayout(const CPictureItem& item, const Rect& k,
                                                         const QPaintDevice* device) const {
    if (item.caption.isEmpty()) return std::nullopt;
    const QFontMetrics metrics(settings.LfPicText.ToQFont(), device);
    return CaptionRect(item.placement, k, metrics.height());
}

std::optional<QRegion> CPicturePainter::CaptionRegion(const CPictureItem& item, const QPaintDevice* device) const {
    if (painted.index < 0 || painted.index >= show.pictures.Count() || &show.pictures.At(painted.index) != &item ||
        painted.item != &item)
        return std::nullopt;
    const auto box = CaptionLayout(item, painted.k, device);
    // The caption is drawn clipped to its box.
    return box ? QRegion(ToQRect(box->rect)) : QRegion();
}

std::optional<CaptionBox> CPicturePainter::DrawCaption(QPainter& painter, const Rect& k, const QRegion& area,
                                                       const CPictureItem& item) {
    const auto box = CaptionLayout(item, k, painter.device());
    if (!box || !Meets(area, box->rect)) return box;
    PainterState state(painter);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setFont(settings.LfPicText.ToQFont());
    painter.setPen(ToQColor(settings.TextColor));
    painter.drawText(ToQRect(box->rect), static_cast<int>(box->alignment), item.caption);
    return box;
}

int CPicturePainter::EntryAt(int position) const {
    const int count = show.pictures.Count();
    if (position < 0 || position >= count) return -1;
    if (settings.SortType == SortNone) return position;
    if (settings.SortType == SortRandom) return -1;
    return show.LookupPicture(position);
}

int CPicturePainter::PreloadIndex() const {
    return EntryAt(vantrel::PreloadIndex(show.current, show.previous, show.pictures.Count()));
}

void CPicturePainter::FreeDistantPictures(int shownIndex) {
    // Kept: the picture on screen and its neighbours by display position, wrapping at the ends, so
    // that the preload of the first picture from the last one is not freed straight away.
    const int count = show.pictures.Count();
    const int next = EntryAt(NextIndex(show.current, count));
    const int before = EntryAt(PreviousIndex(show.current, count));
    for (int i = 0; i < count; ++i) {
        CPictureItem& item = show.pictures.At(i);
        if (!item.inMemory || i == shownIndex || i == next || i == before) continue;
        item.image.Free();
        item.inMemory = 0;
    }
}

void CPicturePainter::SchedulePreload(int shownIndex, const Rect& k, const PaintFrame& frame) {
    preloadPlan = {shownIndex, show.current, k, frame.dpiX, frame.dpiY};
    if (preloadQueued) return;
    preloadQueued = true;
    // Queued, so it runs once the paint is over and its picture is on screen.
    QMetaObject::invokeMethod(
        &preloadContext,
        [this] {
            preloadQueued = false;
            RunScheduledPreload();
        },
        Qt::QueuedConnection);
}

void CPicturePainter::RunScheduledPreload() {
    // A step made since then brings its own paint, and with it its own preload.
    if (settings.LoadPicsToMem != MemoryPreloadNext || show.current != preloadPlan.position) return;
    if (preloadPlan.shownIndex < 0 || preloadPlan.shownIndex >= show.pictures.Count()) return;
    try {
        Preload(preloadPlan.shownIndex, preloadPlan.k, preloadPlan.dpiX, preloadPlan.dpiY);
    } catch (...) {
        ReportPaintError();
    }
}

void CPicturePainter::Preload(int shownIndex, const Rect& k, int dpiX, int dpiY) {
    host.SetStatusText(PreloadStatusText, true);
    const int index = PreloadIndex();
    if (index >= 0) {
        CPictureItem& next = show.pictures.At(index);
        LoadIntoSlot(next);
        if (next.inMemory) {
            const Rect r = PlannedRect(next, k, dpiX, dpiY);
            preloader.Request(index, QSize(r.Width(), r.Height()));
        }
    }
    FreeDistantPictures(shownIndex);
    host.RestoreStatusText();
}

void CPicturePainter::ReportPaintError() {
    // A message box has its own event loop, which must not run inside a paint; and a paint that
    // keeps failing must not stack up one message per repaint.
    if (errorPending) return;
    errorPending = true;
    QTimer::singleShot(0, &messageContext, [this, owner = QPointer<QWidget>(messageOwner)] {
        prompts.MessageBox(owner.data(), PaintErrorText, QString(), MessageButtons::Ok, MessageIcon::Error);
        errorPending = false;
    });
}

}  // namespace vantrel
