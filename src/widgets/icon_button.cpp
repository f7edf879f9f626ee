#include "widgets/icon_button.h"

#include "platform/desktop.h"

#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

#include <cstdlib>

namespace vantrel {
namespace {

// Content offset while pressed, and the icon's distance from the left edge beside a text.
constexpr QPoint kPressedOffset{1, 1};
constexpr int kImageMargin = 3;

QString IconResource(int id, const char* suffix = "") {
    return QStringLiteral(":/icons/%1%2.svg").arg(id).arg(QLatin1String(suffix));
}

// A 1-pixel frame: top and left in the first colour, bottom and right in the second.
void Draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

// The edge colour, or its stand-in when the edge would not show against the background.
QColor Contrasting(const QColor& edge, const QColor& standIn, const QColor& background) {
    constexpr int kVisibleLightness = 24;  // of 255: the least difference the eye picks up on a 1-pixel line
    return std::abs(edge.lightness() - background.lightness()) >= kVisibleLightness ? edge : standIn;
}

// The icon's own size, made smaller (keeping its shape) when it would not fit in the button.
QSize DrawnSize(QSize natural, QSize item) {
    if (natural.width() <= item.width() && natural.height() <= item.height()) return natural;
    return natural.scaled(item, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

}  // namespace

CIconButton::CIconButton(QWidget* parent) : QPushButton(parent) {
    setMouseTracking(true);  // hover follows the pointer without a button held
    SetDefaultColors(false);
    // Connected first, so the button has taken the focus and opened its address before the
    // dialog's own handlers of the click run.
    connect(this, &QAbstractButton::clicked, this, &CIconButton::OnClicked);
}

CIconButton::CIconButton(Desktop& desktop, QWidget* parent) : CIconButton(parent) { this->desktop = &desktop; }

int CIconButton::SetIcon(int hoverId, int normalId) {
    QString hoverPath = IconResource(hoverId, "-hover");
    QString normalPath = normalId != 0 ? IconResource(normalId) : QString();
    if (!QFile::exists(hoverPath))
        hoverPath = IconResource(hoverId);
    else if (normalId == 0)
        normalPath = IconResource(hoverId);  // one id with its own hover look
    return SetIconFiles(hoverPath, normalPath);
}

int CIconButton::SetIconFiles(const QString& hoverPath, const QString& normalPath) {
    ReleaseIcons();
    Icon loadedHover{hoverPath, {}, {}, {}};
    Icon loadedNormal{normalPath, {}, {}, {}};
    for (Icon* icon : {&loadedHover, &loadedNormal}) {
        if (icon == &loadedNormal && normalPath.isEmpty()) break;
        const QSvgRenderer renderer(icon->path);
        icon->size = renderer.isValid() ? renderer.defaultSize() : QSize();
        if (!icon->Loaded()) {
            update();
            return kIconUnreadable;
        }
    }
    hoverIcon = std::move(loadedHover);
    normalIcon = std::move(loadedNormal);
    update();
    return kOk;
}

void CIconButton::ReleaseIcons() {
    hoverIcon = Icon{};
    normalIcon = Icon{};
}

int CIconButton::SetColor(int index, const QColor& color, bool repaint) {
    if (index < 0 || index >= kColorCount) return kInvalidColorIndex;
    colors[static_cast<std::size_t>(index)] = color;
    if (repaint) update();
    return kOk;
}

QColor CIconButton::GetColor(int index) const {
    if (index < 0 || index >= kColorCount) return {};
    return colors[static_cast<std::size_t>(index)];
}

void CIconButton::SetDefaultColors(bool repaint) {
    const QPalette& p = palette();
    const QColor face = p.color(QPalette::Button);
    const QColor text = p.color(QPalette::ButtonText);
    colors = {face, text, face, text, face, text};
    if (repaint) update();
}

int CIconButton::SetAlign(int align, bool repaint) {
    if (align < 0 || align > 3) return kInvalidAlignment;
    alignment = align;
    if (repaint) update();
    return kOk;
}

void CIconButton::SetTooltipText(const QString& text, bool activate) {
    if (text.isEmpty()) return;
    setToolTip(text);
    tooltipActive = activate;
}

void CIconButton::SetURL(const QString& text) {
    url.clear();
    if (text.isEmpty()) return;
    // Every character takes at least one byte, so the first kMaxUrlBytes characters hold the most
    // that can fit; then whole characters come off the end until the bytes fit.
    QString kept = text.left(kMaxUrlBytes);
    while (!kept.isEmpty() && kept.toLocal8Bit().size() > kMaxUrlBytes) {
        kept.chop(1);
        if (!kept.isEmpty() && kept.back().isHighSurrogate()) kept.chop(1);
    }
    url = kept;
}

void CIconButton::CancelHover() {
    if (!hover) return;
    hover = false;
    update();
}

QRect CIconButton::ImageRect(const QRect& item, QSize icon, bool hasText, bool pressed) {
    const int left = hasText ? item.left() + kImageMargin : item.left() + (item.width() - icon.width()) / 2;
    const int top = item.top() + (item.height() - icon.height()) / 2;
    QRect image(left, top, icon.width(), icon.height());
    if (pressed) image.translate(kPressedOffset);
    return image;
}

const QPixmap& CIconButton::Rendered(Icon& icon, QSize size) {
    const qreal ratio = devicePixelRatioF();
    if (icon.pixmap.isNull() || icon.pixmap.devicePixelRatio() != ratio || icon.pixmapSize != size) {
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(icon.path);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        icon.pixmap = QPixmap::fromImage(std::move(image));
        icon.pixmap.setDevicePixelRatio(ratio);
        icon.pixmapSize = size;
    }
    return icon.pixmap;
}

void CIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect item = rect();
    const bool pressed = isDown();
    const bool lit = hover || pressed;
    const QPalette& p = palette();

    const QColor background = colors[lit ? kBackgroundIn : hasFocus() ? kBackgroundFocus : kBackgroundOut];
    painter.fillRect(item, background);
    // The frame is drawn on the part of the button its window shows (the docked bar is lower than
    // its buttons), in edge colours that stand out from the background: on a light face the
    // highlight is as white as the hover background, and a darker shade takes its place.
    QRect frame = item;
    if (const QWidget* parent = parentWidget()) frame &= QRect(mapFromParent(QPoint(0, 0)), parent->size());
    const QColor light = Contrasting(p.color(QPalette::Light), p.color(QPalette::Mid), background);
    const QColor dark = Contrasting(p.color(QPalette::Dark), p.color(QPalette::Shadow), background);
    if (pressed)
        Draw3dRect(painter, frame, dark, light);
    else if (hover)
        Draw3dRect(painter, frame, light, dark);

    const QString caption = text();
    QRect captionRect = item;
    Icon* icon = nullptr;
    if (hoverIcon.Loaded()) icon = lit || !normalIcon.Loaded() ? &hoverIcon : &normalIcon;
    if (icon) {
        const QSize size = DrawnSize(icon->size, item.size());
        const QRect image = ImageRect(item, size, !caption.isEmpty(), pressed);
        if (!caption.isEmpty()) captionRect.setLeft(captionRect.left() + size.width() + kImageMargin);
        // Drawn at the icon's size, clipped to what is left of the button.
        painter.save();
        painter.setClipRect(item.intersected(QRect(image.topLeft(), item.bottomRight())));
        painter.drawPixmap(image.topLeft(), Rendered(*icon, size));
        painter.restore();
    }

    if (!caption.isEmpty()) {
        if (pressed) captionRect.translate(kPressedOffset);
        constexpr int flags = Qt::TextWordWrap | Qt::TextShowMnemonic;
        QRect textRect = painter.fontMetrics().boundingRect(captionRect, flags | Qt::AlignLeft | Qt::AlignTop, caption);
        textRect.moveTopLeft(captionRect.topLeft());
        textRect.translate((captionRect.width() - textRect.width()) / 2,
                           (captionRect.height() - textRect.height()) / 2);
        painter.setPen(colors[lit ? kForegroundIn : kForegroundOut]);
        painter.drawText(textRect, flags | Qt::AlignHCenter | Qt::AlignTop, caption);
    }
    // No focus rectangle: the flat look shows focus by its background colour only.
}

void CIconButton::TrackHover(const QPoint& pos, Qt::MouseButtons buttons) {
    // A drag that enters the button does not light it.
    if ((buttons & Qt::LeftButton) && !hover) return;
    if (rect().contains(pos)) {
        if (!hover) {
            hover = true;
            update();
        }
    } else {
        CancelHover();
    }
}

void CIconButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    TrackHover(event->position().toPoint(), event->buttons());
}

void CIconButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    TrackHover(event->position().toPoint(), QGuiApplication::mouseButtons());
}

void CIconButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    CancelHover();
}

void CIconButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    CancelHover();
}

void CIconButton::hideEvent(QHideEvent* event) {
    QPushButton::hideEvent(event);
    CancelHover();
}

void CIconButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // New system colours replace the caller's colours too.
    if (event->type() == QEvent::PaletteChange) SetDefaultColors(true);
}

bool CIconButton::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            if (!tooltipActive) {
                event->accept();  // an inactive tooltip shows nothing, not the parent's either
                return true;
            }
            break;
        case QEvent::WindowDeactivate: {
            const bool handled = QPushButton::event(event);
            CancelHover();
            return handled;
        }
        default: break;
    }
    return QPushButton::event(event);
}

void CIconButton::OnClicked() {
    setFocus(Qt::MouseFocusReason);
    if (!url.isEmpty() && desktop) desktop->OpenUrl(QUrl::fromUserInput(url));
}

}  // namespace vantrel
