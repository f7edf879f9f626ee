/*
 * Keeps a dialog's controls attached to percentage points of its client area while it is resized,
 * and carries its position and window state from one opening to the next. The first show fixes the
 * minimum size and unlocks anchoring; each anchored control is then stored as margins from its
 * points, and later resizes turn those margins back into rectangles. Placement travels as six
 * comma-separated numbers: read and checked when memory is enabled, written when the dialog is
 * destroyed. The free functions hold the arithmetic and parsing and touch no widget.
 */
#include "find/anchored_dialog.h"

#include "persistence/vantrel_settings.h"
#include "platform/profile_store.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSizeGrip>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace vantrel {

namespace {

bool IsPercentagePoint(AnchorPoint point) { return point.x >= 0 && point.x <= 100 && point.y >= 0 && point.y <= 100; }

// Coordinates and sizes beyond the widget limits cannot come from a real window.
constexpr std::int64_t PlacementLimit = QWIDGETSIZE_MAX;

// How much of a restored window's top strip, where the title bar attaches, must lie on one screen
// for the user to grab it.
constexpr int ReachableWidth = 48;   // pixels
constexpr int ReachableHeight = 24;  // pixels

}  // namespace

// Integer division drops fractions: in a client 401 wide, an anchor at 50 lies at 200.
QPoint AnchorPosition(QSize client, AnchorPoint anchor) {
    return {client.width() * anchor.x / 100, client.height() * anchor.y / 100};
}

// Margins are signed offsets from the anchor points. In a 400x300 client, a control at (310,260)
// sized 80x30 with both anchors at (100,100) gets margins (-90,-40) and (-10,-10); in a 500x350
// client they give corners (410,310) and (490,340), so it moves and keeps its size. The lower
// corner is x plus width because QRect::right() is one less. The control pointer is left for the
// caller to fill.
LayoutEntry MakeLayoutEntry(QSize client, const QRect& controlRect, AnchorPoint first, AnchorPoint second) {
    if (second == AnchorNone) second = first;
    const QPoint topLeft(controlRect.x(), controlRect.y());
    const QPoint bottomRight(controlRect.x() + controlRect.width(), controlRect.y() + controlRect.height());
    return LayoutEntry{nullptr, first, topLeft - AnchorPosition(client, first), second,
                       bottomRight - AnchorPosition(client, second)};
}

// When the client shrinks so far that the corners cross, the size stops at zero and the top left
// corner still follows its anchor.
QRect ArrangedRect(QSize client, const LayoutEntry& entry) {
    const QPoint topLeft = AnchorPosition(client, entry.firstAnchor) + entry.firstMargin;
    const QPoint bottomRight = AnchorPosition(client, entry.secondAnchor) + entry.secondMargin;
    return QRect(topLeft,
                 QSize(std::max(0, bottomRight.x() - topLeft.x()), std::max(0, bottomRight.y() - topLeft.y())));
}

QString FormatPlacement(const WindowPlacement& placement) {
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", placement.left, placement.top, placement.right,
                  placement.bottom, placement.showCommand, placement.flags);
    return QString::fromLatin1(text);
}

// All or nothing: a wrong field count, an empty field, trailing characters as in "12x", or a
// number beyond int rejects the whole text, so no half-read placement gets out.
std::optional<WindowPlacement> ParsePlacement(const QString& text) {
    const QList<QByteArray> fields = text.toLatin1().split(',');
    if (fields.size() != 6) return std::nullopt;

    std::array<int, 6> values{};
    for (int i = 0; i < 6; ++i) {
        const QByteArray field = fields[i].trimmed();
        const char* end = field.constData() + field.size();
        const auto [stop, error] = std::from_chars(field.constData(), end, values[i]);
        if (field.isEmpty() || error != std::errc() || stop != end) return std::nullopt;
    }

    const WindowPlacement placement{values[0], values[1], values[2], values[3], values[4], values[5]};
    for (int coordinate : {placement.left, placement.top, placement.right, placement.bottom}) {
        if (coordinate < -PlacementLimit || coordinate > PlacementLimit) return std::nullopt;
    }
    // Edges within the limit can still lie twice the limit apart, so the size needs its own check.
    const std::int64_t width = std::int64_t{placement.right} - placement.left;
    const std::int64_t height = std::int64_t{placement.bottom} - placement.top;
    if (width <= 0 || height <= 0 || width > PlacementLimit || height > PlacementLimit) return std::nullopt;
    if (placement.showCommand < 0 || placement.showCommand > WindowPlacement::LastShowCommand) return std::nullopt;
    if (placement.flags < 0 || placement.flags > WindowPlacement::AllFlags) return std::nullopt;
    return placement;
}

// The strip must show enough on a single screen; parts on two screens are not added up. On a 1920
// wide screen starting at 0, a 400 wide window at x 1880 shows 40 pixels and fails, while at 1870
// it shows 50 and passes. A window smaller than the required strip needs only its own size
// visible.
bool PlacementReachable(const QRect& rect, const QList<QRect>& screens) {
    if (!rect.isValid()) return false;
    const int needWidth = std::min(rect.width(), ReachableWidth);
    const int needHeight = std::min(rect.height(), ReachableHeight);
    const QRect topStrip(rect.x(), rect.y(), rect.width(), needHeight);
    return std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
        const QRect visible = topStrip & screen;
        return visible.width() >= needWidth && visible.height() >= needHeight;
    });
}

CAnchoredDialog::CAnchoredDialog(QWidget* parent) : QDialog(parent), grip(new QSizeGrip(this)) {
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    gripSize = QSize(extent, extent);
    grip->hide();  // shown in its corner once the dialog has its opening size
}

// Saving here works because the QDialog part still exists and can report its geometry. The store
// given to EnablePlacementMemory must outlive the dialog.
CAnchoredDialog::~CAnchoredDialog() { SavePlacement(); }

// The size at this moment becomes the minimum. The initialised flag must be set before the grip
// update, which otherwise returns at once.
void CAnchoredDialog::OnInitDialog() {
    minTrackSize = size();
    setMinimumSize(minTrackSize);
    PlaceGrip();
    grip->raise();
    initialised = true;
    UpdateGripVisibility();
}

// Margins are measured against the present size, so the control must already be where it belongs.
// It must be a direct child, since its geometry is relative to its parent.
bool CAnchoredDialog::AnchorControl(QWidget* control, AnchorPoint firstAnchor, AnchorPoint secondAnchor) {
    if (!initialised || control == nullptr || control->parentWidget() != this) return false;
    if (!IsPercentagePoint(firstAnchor)) return false;
    if (!(secondAnchor == AnchorNone) && !IsPercentagePoint(secondAnchor)) return false;

    LayoutEntry entry = MakeLayoutEntry(size(), control->geometry(), firstAnchor, secondAnchor);
    entry.control = control;
    entries.push_back(std::move(entry));
    grip->raise();  // keep the grip above a control that reaches into the corner
    return true;
}

// Once the dialog is initialised, the restored size cannot go below the opening size, and controls
// anchored earlier follow it. Before the first show, the restored size would itself become the
// minimum.
void CAnchoredDialog::EnablePlacementMemory(ProfileStore& store) {
    placementStore = &store;
    RestorePlacement();
}

// Rectangles are computed from the stored margins, not from the last geometry, so rounding does
// not build up over many resizes.
void CAnchoredDialog::ArrangeLayout() {
    PlaceGrip();
    const QSize client = size();
    for (const LayoutEntry& entry : entries) {
        if (entry.control.isNull()) continue;  // the dialog deleted the control itself
        const QRect target = ArrangedRect(client, entry);
        if (target != entry.control->geometry()) entry.control->setGeometry(target);
    }
}

void CAnchoredDialog::SavePlacement() {
    // A dialog that never opened has no placement of its own to remember.
    if (placementStore == nullptr || !initialised) return;

    // The normal rectangle is what a maximised or minimised window returns to; saving the current
    // one would lose it.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    WindowPlacement placement;
    placement.left = normal.x();
    placement.top = normal.y();
    placement.right = normal.x() + normal.width();
    placement.bottom = normal.y() + normal.height();
    // Minimised is tested first because a window can carry both states; the flag then keeps the
    // maximised one.
    if (isMinimized()) {
        placement.showCommand = WindowPlacement::ShowMinimized;
        if (windowState() & Qt::WindowMaximized) placement.flags = WindowPlacement::RestoreToMaximized;
    } else if (isMaximized()) {
        placement.showCommand = WindowPlacement::ShowMaximized;
    }
    CVantrelSettings::WriteFindPlacement(*placementStore, FormatPlacement(placement));
}

void CAnchoredDialog::RestorePlacement() {
    if (placementStore == nullptr) return;
    const QString text = CVantrelSettings::ReadFindPlacement(*placementStore);
    if (text.isEmpty()) return;

    const std::optional<WindowPlacement> placement = ParsePlacement(text);
    if (!placement) return;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.append(screen->availableGeometry());
    // Screens may have changed since the save; an unreachable placement leaves the dialog where it
    // is.
    if (!PlacementReachable(placement->NormalRect(), screens)) return;

    // Set before the state, so that a maximised dialog has this rectangle to return to.
    setGeometry(placement->NormalRect());
    // A dialog never reopens hidden or minimised, where the user could not find it.
    const bool maximised = placement->showCommand == WindowPlacement::ShowMaximized ||
                           (placement->showCommand == WindowPlacement::ShowMinimized &&
                            (placement->flags & WindowPlacement::RestoreToMaximized));
    Qt::WindowStates state = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (maximised) state |= Qt::WindowMaximized;
    setWindowState(state);
}

// In a dialog smaller than the grip, the grip's rectangle starts at negative coordinates, hence
// the tests against zero.
bool CAnchoredDialog::HitsSizeGrip(QPoint clientPoint) const {
    return grip->isVisibleTo(this) && clientPoint.x() >= 0 && clientPoint.y() >= 0 && gripRect.contains(clientPoint);
}

void CAnchoredDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);  // positions the dialog over its parent first
    // Spontaneous show events come from the window system, for example after un-minimising, and
    // must not count as the opening.
    if (!initialised && !event->spontaneous()) OnInitDialog();
}

void CAnchoredDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Resizes before initialisation have no anchors to apply, and a minimised size says nothing
    // about the layout.
    if (initialised && !isMinimized()) ArrangeLayout();
}

void CAnchoredDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) UpdateGripVisibility();
}

void CAnchoredDialog::PlaceGrip() {
    gripRect = QRect(QPoint(width() - gripSize.width(), height() - gripSize.height()), gripSize);
    grip->setGeometry(gripRect);
}

void CAnchoredDialog::UpdateGripVisibility() {
    if (!initialised) return;
    grip->setVisible(!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
}

}  // namespace vantrel
