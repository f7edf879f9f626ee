#include "display/picture_view.h"

#include "display/picture_layout.h"
#include "engine/slide_show.h"
#include "image/picture_image.h"
#include "persistence/color_ref.h"
#include "persistence/vantrel_settings.h"
#include "platform/prompts.h"
#include "platform/wait_cursor.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace vantrel {

namespace {
// Values of ShowFileState.
constexpr int StateName = 1;
constexpr int StatePath = 2;
constexpr int StateFacts = 3;

const QString LoadingText = QStringLiteral("Loading...");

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
}  // namespace

const QString CPictureView::PaintErrorText = QStringLiteral(
    "Unexpected error in VTL picturepanting function! \n"
    "Please contact the developer and inform about this error as detailed as possible!!! \n"
    "Contact: " VANTREL_CONTACT
    " \n"
    "Thank you very much for your help!");

QString FileSizeText(qint64 bytes) {
    constexpr double KiB = 1024.0;
    if (bytes < 0) return {};
    if (bytes < KiB * KiB) return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
    if (bytes < KiB * KiB * KiB) return QStringLiteral("%1 MB").arg(bytes / (KiB * KiB), 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(bytes / (KiB * KiB * KiB), 0, 'f', 1);
}

QString StatusLineText(int showFileState, int n, int c, const CPictureItem& item, const CPictureImage* image) {
    QString text = QString::number(n) + QStringLiteral(" of ") + QString::number(c) + QStringLiteral("      ");
    if (showFileState == StateName) return text + QStringLiteral("Name:  ") + item.name;
    if (showFileState == StatePath) return text + QStringLiteral("Path:  ") + item.path;
    if (showFileState == StateFacts) {
        text += QStringLiteral("Name:  ") + item.name;
        if (image && image->IsLoaded())
            text += QStringLiteral("  %1 x %2").arg(image->GetSize().width()).arg(image->GetSize().height());
        bool sized = false;
        const qint64 bytes = item.sizeText.toLongLong(&sized);
        if (sized) text += QStringLiteral("  ") + FileSizeText(bytes);
        if (image && !image->dateTaken.isEmpty()) text += QStringLiteral("  ") + image->dateTaken;
    }
    return text;
}

QString CannotShowText(int n, int c, const CPictureItem& item, PictureFailure failure) {
    return StatusLineText(0, n, c, item) + QStringLiteral("Cannot show ") + item.name + QStringLiteral(": ") +
           PictureFailureText(failure);
}

CPictureView::CPictureView(CVantrelSettings& settings, CSlideShow& show, CPictureImage& startImage,
                           PicturePainterHost& host, Prompts& prompts, QWidget* messageOwner)
    : settings(settings),
      show(show),
      startImage(startImage),
      host(host),
      prompts(prompts),
      messageOwner(messageOwner),
      cache(settings, show, host),
      painter(settings) {
    cache.reportError = [this] { ReportPaintError(); };
    cache.arrived = [this] { this->host.InvalidateWindow(); };
}

bool CPictureView::OnEraseBkgnd(QPainter& qp, const PaintFrame& frame) {
    const Rect& k = frame.client;
    qp.fillRect(ToQRect(k), ToQColor(settings.BkColor));
    if (show.Current() < 0) {
        // During a paint the paint itself draws the start picture; the default erase has nothing
        // left to do, K already has the background colour.
        if (painting) return true;
        DrawInto(qp, startImage,
                 NaturalLayout(static_cast<int>(startImage.width), static_cast<int>(startImage.height), k));
        return true;
    }
    if (!painting) host.InvalidateWindow();
    return true;
}

void CPictureView::OnPaint(QPainter& qp, const PaintFrame& frame) {
    WaitCursor wait;
    FlagScope paintingScope(painting);
    try {
        PainterState state(qp);
        Paint(qp, frame);
    } catch (...) {
        ReportPaintError();
    }
}

void CPictureView::EarlyPictureArea(const PaintFrame& frame) {
    cache.EarlyDrawSize(DrawSizeFunction(frame.client, frame));
}

void CPictureView::Paint(QPainter& qp, const PaintFrame& frame) {
    const Rect k = frame.client;
    const CRepaintPlanner::PaintStart start = planner.BeginPaint();
    // Every fill and picture below is clipped to the area; what lies wholly outside it is skipped.
    const QRect client = ToQRect(frame.client);
    const QRegion area = frame.region.isEmpty() ? QRegion(client) : frame.region.intersected(client);
    if (area != QRegion(client)) qp.setClipRegion(area, Qt::IntersectClip);
    // Nothing reaches the screen before the paint is over, and a picture's paint covers all of K
    // (the picture, then the background around it), so the erase is only needed under a picture
    // that does not cover its rectangle; clearing K first would cost a full-window fill.
    bool erasePending = frame.erase;
    const bool pictureAhead =
        frame.visible && show.Current() >= 0 && show.Pictures().Count() > 0 && settings.UseOptBkgndPaint != 0;
    if (erasePending && !pictureAhead) {
        OnEraseBkgnd(qp, frame);
        erasePending = false;
    }
    if (!settings.UseOptBkgndPaint) qp.fillRect(ToQRect(k), ToQColor(settings.BkColor));
    if (!frame.visible) return;

    // A position past the list (it can only be stale) shows the start picture, as no position does.
    const int count = show.Pictures().Count();
    const int index = show.Current() < 0 || count == 0 ? -1 : show.PictureIndex();
    if (index < 0 || index >= count) {
        if (erasePending) OnEraseBkgnd(qp, frame);
        cache.NothingShown();
        // The picture area is known now: the start-up's early picture can be decoded at its size.
        cache.EarlyDrawSize(DrawSizeFunction(k, frame));
        DrawStartPicture(qp, k, area);
        return;
    }

    painter.DrawLoadingText(qp, k, LoadingText, area);
    if (!frame.repeat) host.PlaySlideSound();
    CPictureItem& item = show.Pictures().At(index);
    // Null while a worker still reads it: nothing to lay out yet.
    CPictureImage* const held = cache.PictureFor(index);
    CPictureImage& image = held ? *held : pendingImage;
    // Once per paint, after the read (the facts form names the picture's size and when it was
    // taken) and the draw (a picture that cannot be shown says why instead).
    const auto setStatus = [&] {
        host.SetStatusText(image.Failure() != PictureFailure::None
                               ? CannotShowText(show.Current() + 1, count, item, image.Failure())
                               : StatusLineText(settings.ShowFileState, show.Current() + 1, count, item, &image),
                           false);
    };
    const Rect r = held ? LayOut(item, image, k, frame) : Rect{};
    CPicturePainter::Drawn drawn;
    if (held && frame.animationFrame && frame.animationIndex == index && !frame.animationFrame->isNull()) {
        DrawAnimationFrame(qp, *frame.animationFrame, item.rotation, r, k);
        drawn.opaque = false;
    } else if (held && cache.Prepare(index, image,
                                     CPictureImage::DeviceSize(QSize(r.Width(), r.Height()), frame.devicePixelRatio))) {
        drawn = painter.DrawPicture(qp, {&image, r}, k, client, area, erasePending);
        if (drawn.needsFullPaint) host.InvalidateWindow();
    } else if (!settings.ShowLoadingText && settings.UseOptBkgndPaint && start.before.index >= 0) {
        // The picture is read or its raster made on a worker, a picture is on screen and nothing asks for a text
        // meanwhile: nothing is drawn, so the window keeps the last picture until the raster's arrival
        // repaints it in full. What is on screen is then not known to the planner.
        setStatus();
        cache.Shown(index, CPictureImage::DeviceSize(QSize(k.Width(), k.Height()), frame.devicePixelRatio),
                    DrawSizeFunction(k, frame));
        return;
    } else {
        // The picture is read or its raster made on a worker: the background and "Loading..." until it
        // arrives.
        painter.FillPictureArea(qp, k);
        painter.DrawLoadingText(qp, k, LoadingText, area);
        drawn.opaque = false;
    }
    // A picture that cannot be shown leaves the background and says why on the status line.
    setStatus();
    // Memory mode 0 keeps where the picture was drawn (the natural-size view keeps its own).
    if (held && !naturalSize && settings.LoadPicsToMem != 1 && settings.LoadPicsToMem != 2) item.panRect = r;
    const auto box = painter.DrawCaption(qp, k, area, item);

    PaintedPicture now;
    now.index = index;
    now.item = &item;
    now.path = item.path;
    now.rotation = item.rotation;
    now.k = k;
    now.rect = r;
    now.caption = box ? ToQRect(box->rect) : QRect();
    now.look = LookOf(frame);
    if (!planner.EndPaint(start, std::move(now), drawn.opaque, area, client)) host.InvalidateWindow();

    cache.Shown(index, CPictureImage::DeviceSize(QSize(k.Width(), k.Height()), frame.devicePixelRatio),
                DrawSizeFunction(k, frame));
}

QSize CPictureView::LogicalSize(const CPictureImage& image, const PaintFrame& frame) {
    const QSize natural(static_cast<int>(image.width), static_cast<int>(image.height));
    const qreal ratio = frame.devicePixelRatio > 0 ? frame.devicePixelRatio : 1;
    if (ratio == 1) return natural;
    return QSize(qRound(natural.width() / ratio), qRound(natural.height() / ratio));
}

Rect CPictureView::LayOut(CPictureItem& item, const CPictureImage& image, const Rect& k, const PaintFrame& frame) {
    const QSize size = LogicalSize(image, frame);
    const int w = size.width();
    const int h = size.height();
    if (naturalSize) return NaturalView(item, NaturalLayout(w, h, k), k, frame);
    const PictureLayout layout = LayoutPicture(w, h, k, settings.StretchPics != 0);
    const Rect r = ApplyZoom(layout.rect, w, h, item.zoom, frame.dpiX, frame.dpiY);
    if (layout.natural) return r;
    const PanResult pan =
        ApplyPan(r, k, {frame.dragging, frame.dragStart, frame.dragPoint, item.zoom, item.panValid != 0, item.panRect});
    if (pan.panned) {
        item.panRect = pan.rect;
        item.panPoint = frame.dragPoint;
        item.panValid = 1;
    }
    return pan.rect;
}

CPictureCache::DrawSizeOf CPictureView::DrawSizeFunction(const Rect& k, const PaintFrame& frame) const {
    return [this, k, frame](const CPictureItem& next) -> CPictureCache::SizeRule {
        // Copies only: the rule runs on a worker.
        const PlannedLayout plan = PlanFor(next, k, frame);
        const qreal ratio = frame.devicePixelRatio;
        return [plan, ratio](QSize natural) {
            const Rect r = PlannedRect(plan, natural);
            return CPictureImage::DeviceSize(QSize(r.Width(), r.Height()), ratio);
        };
    };
}

CPictureView::PlannedLayout CPictureView::PlanFor(const CPictureItem& item, const Rect& k,
                                                  const PaintFrame& frame) const {
    PlannedLayout plan;
    plan.k = k;
    plan.devicePixelRatio = frame.devicePixelRatio;
    plan.dpiX = frame.dpiX;
    plan.dpiY = frame.dpiY;
    plan.stretch = settings.StretchPics != 0;
    plan.naturalSize = naturalSize;
    if (naturalSize && naturalPan.item == &item && naturalPan.k == k) plan.naturalAt = naturalPan.at;
    plan.zoom = item.zoom;
    plan.panValid = item.panValid != 0;
    plan.panRect = item.panRect;
    return plan;
}

Rect CPictureView::PlannedRect(const CPictureItem& item, const Rect& k, const PaintFrame& frame) const {
    return PlannedRect(PlanFor(item, k, frame), item.image.GetSize());
}

Rect CPictureView::PlannedRect(const PlannedLayout& plan, QSize natural) {
    const qreal ratio = plan.devicePixelRatio > 0 ? plan.devicePixelRatio : 1;
    const QSize size = ratio == 1 ? natural : QSize(qRound(natural.width() / ratio), qRound(natural.height() / ratio));
    const int w = size.width();
    const int h = size.height();
    if (plan.naturalSize) return plan.naturalAt ? *plan.naturalAt : NaturalLayout(w, h, plan.k);
    const PictureLayout layout = LayoutPicture(w, h, plan.k, plan.stretch);
    const Rect r = ApplyZoom(layout.rect, w, h, plan.zoom, plan.dpiX, plan.dpiY);
    if (layout.natural) return r;
    return ApplyPan(r, plan.k, {false, {}, {}, plan.zoom, plan.panValid, plan.panRect}).rect;
}

void CPictureView::DrawAnimationFrame(QPainter& qp, const QImage& animationFrame, int quarterTurns, const Rect& r,
                                      const Rect& k) {
    // Frames may be see-through: the background goes under them.
    qp.fillRect(ToQRect(r), ToQColor(settings.BkColor));
    const QImage turned = quarterTurns % 4 == 0
                              ? animationFrame
                              : animationFrame.transformed(QTransform().rotate(90 * (quarterTurns % 4)));
    {
        PainterState state(qp);
        qp.setRenderHint(QPainter::SmoothPixmapTransform);
        qp.drawImage(ToQRect(r), turned);
    }
    painter.FillOutsidePicture(qp, k, r);
}

void CPictureView::SetNaturalSize(bool on) {
    naturalSize = on;
    naturalPan = {};
}

namespace {
// One side of the natural-size view moved by d: a picture longer than the window keeps it covered
// (no gap at either edge); a shorter one stays centred.
void MoveAlong(int& lo, int& hi, int centredLo, int kLo, int kHi, int d) {
    const int size = hi - lo;
    if (size <= kHi - kLo) {
        lo = centredLo;
    } else {
        lo = std::clamp(lo + d, kHi - size, kLo);
    }
    hi = lo + size;
}
}  // namespace

Rect CPictureView::NaturalView(const CPictureItem& item, const Rect& centred, const Rect& k, const PaintFrame& frame) {
    if (naturalPan.item != &item || naturalPan.k != k || naturalPan.at.Width() != centred.Width() ||
        naturalPan.at.Height() != centred.Height())
        naturalPan = {&item, k, centred, std::nullopt};
    if (!frame.dragging) {
        naturalPan.dragBase.reset();
        return naturalPan.at;
    }
    // Each drag moves the picture on from where the last one left it.
    if (!naturalPan.dragBase) naturalPan.dragBase = naturalPan.at;
    Rect r = *naturalPan.dragBase;
    MoveAlong(r.left, r.right, centred.left, k.left, k.right, frame.dragPoint.x() - frame.dragStart.x());
    MoveAlong(r.top, r.bottom, centred.top, k.top, k.bottom, frame.dragPoint.y() - frame.dragStart.y());
    naturalPan.at = r;
    return r;
}

PaintLook CPictureView::LookOf(const PaintFrame& frame) {
    PaintLook look;
    look.client = frame.client;
    look.clientRect = frame.clientRect;
    look.dpiX = frame.dpiX;
    look.dpiY = frame.dpiY;
    look.devicePixelRatio = frame.devicePixelRatio;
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

std::optional<QRegion> CPictureView::StepRegion(const PaintFrame& frame, const QPaintDevice* device) {
    if (!frame.visible || frame.dragging) return std::nullopt;
    // Only a picture held in memory has its size known before it is drawn.
    const int index = cache.EntryAt(show.Current());
    if (!cache.HeldAhead(index)) return std::nullopt;
    const CPictureItem& item = show.Pictures().At(index);
    const Rect& k = planner.Painted().k;
    const Rect r = PlannedRect(item, k, frame);
    const auto box = painter.CaptionLayout(item, k, device);
    return planner.StepRegion(LookOf(frame), r, box ? ToQRect(box->rect) : QRect(), ToQRect(frame.client));
}

std::optional<QRegion> CPictureView::CaptionRegion(const CPictureItem& item, const QPaintDevice* device) const {
    const PaintedPicture& painted = planner.Painted();
    if (painted.index < 0 || painted.index >= show.Pictures().Count() || &show.Pictures().At(painted.index) != &item ||
        painted.item != &item)
        return std::nullopt;
    const auto box = painter.CaptionLayout(item, painted.k, device);
    // The caption is drawn clipped to its box.
    return box ? QRegion(ToQRect(box->rect)) : QRegion();
}

void CPictureView::DrawStartPicture(QPainter& qp, const Rect& k, const QRegion& area) {
    const Rect r = NaturalLayout(static_cast<int>(startImage.width), static_cast<int>(startImage.height), k);
    if (Meets(area, r)) DrawInto(qp, startImage, r);
    painter.FillOutsidePicture(qp, k, r);
}

void CPictureView::ReportPaintError() {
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
