#include "display/picture_painter.h"

#include "display/decoders/render_limits.h"
#include "display/repaint_planner.h"
#include "engine/picture_item.h"
#include "image/picture_image.h"
#include "persistence/color_ref.h"
#include "persistence/vantrel_settings.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>

namespace vantrel {

PainterState::PainterState(QPainter& painter) : painter(painter) { painter.save(); }
PainterState::~PainterState() { painter.restore(); }

void DrawInto(QPainter& painter, CPictureImage& image, const Rect& r) {
    if (image.IsLoaded() && !r.IsEmpty()) image.Draw(painter, r.left, r.top, r.right, r.bottom);
}

bool Meets(const QRegion& area, const Rect& r) { return !r.IsEmpty() && area.intersects(ToQRect(r)); }

CPicturePainter::Drawn CPicturePainter::DrawPicture(QPainter& painter, const PictureLayer& layer, const Rect& k,
                                                    const QRect& client, const QRegion& area, bool eraseUnder) {
    CPictureImage& image = *layer.image;
    const Rect& r = layer.rect;
    const QSize size = CPictureImage::DeviceSize(QSize(r.Width(), r.Height()), painter.device()->devicePixelRatioF());
    if (!image.IsLoaded() || !Meets(area, r)) {
        FillOutsidePicture(painter, k, r);
        // A picture that failed to load covers nothing.
        return {image.IsLoaded() ? std::nullopt : std::optional<bool>(false)};
    }
    Drawn drawn;
    const QRect visible = ToQRect(r).intersected(client);
    const bool opaque = image.DrawsOpaque(size) && layer.opacity >= 1;
    // A raster that could not be made covers nothing: the background shows instead.
    if ((eraseUnder || image.Failure() != PictureFailure::None) && !opaque)
        painter.fillRect(visible, ToQColor(settings.BkColor));
    // Where the area leaves part of a stretched picture out, the clipped draw would not give the
    // full paint's pixels (see DrawStretchedRows).
    const bool stretched = MayStretch(image, size) && !(QRegion(visible) - area).isEmpty();
    if (stretched && (opaque || eraseUnder)) {
        DrawStretchedRows(painter, layer, client, area, !opaque);
    } else {
        PainterState state(painter);
        if (layer.opacity < 1) painter.setOpacity(layer.opacity);
        DrawInto(painter, image, r);
        drawn.needsFullPaint = stretched;
    }
    FillOutsidePicture(painter, k, r);
    drawn.opaque = opaque;
    return drawn;
}

bool CPicturePainter::MayStretch(const CPictureImage& image, QSize drawSize) {
    // Decoders make the raster at the size drawn unless that is larger than the picture or than
    // a raster may be.
    const QSize natural = image.GetSize();
    return drawSize.width() > natural.width() || drawSize.height() > natural.height() || !IsRenderableSize(drawSize);
}

void CPicturePainter::DrawStretchedRows(QPainter& painter, const PictureLayer& layer, const QRect& client,
                                        const QRegion& area, bool overBackground) {
    // A stretched draw works out each pixel from where its row of pixels starts, so a draw clipped
    // to the area differs from the full paint in the lowest bits. The area's rows are drawn whole
    // into a scratch image of the window's size, exactly as the full paint draws them, and only the
    // area is copied. Untouched rows of the scratch image cost no memory.
    const Rect& r = layer.rect;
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
        DrawInto(painter, *layer.image, r);
        return;
    }
    scratch.setDevicePixelRatio(ratio);
    {
        QPainter rowPainter(&scratch);
        rowPainter.setRenderHints(painter.renderHints());
        rowPainter.setClipRect(rows);
        if (overBackground) rowPainter.fillRect(rows.intersected(ToQRect(r)), ToQColor(settings.BkColor));
        DrawInto(rowPainter, *layer.image, r);
    }
    PainterState state(painter);
    painter.setClipRegion(wanted, Qt::IntersectClip);
    painter.drawImage(QRectF(rows), scratch, QRectF(QPointF(rows.topLeft()) * ratio, QSizeF(rows.size()) * ratio));
}

void CPicturePainter::FillPictureArea(QPainter& painter, const Rect& k) {
    painter.fillRect(ToQRect(k), ToQColor(settings.BkColor));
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

}  // namespace vantrel
