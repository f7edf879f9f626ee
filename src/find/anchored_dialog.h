#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QSizeGrip;

namespace vantrel {

class ProfileStore;

// A point of the client area as whole percentages of its width and height.
struct AnchorPoint {
    int x;
    int y;
    friend bool operator==(const AnchorPoint&, const AnchorPoint&) = default;
};

inline constexpr AnchorPoint AnchorTopLeft{0, 0};
inline constexpr AnchorPoint AnchorTopCentre{50, 0};
inline constexpr AnchorPoint AnchorTopRight{100, 0};
inline constexpr AnchorPoint AnchorMiddleLeft{0, 50};
inline constexpr AnchorPoint AnchorCentre{50, 50};
inline constexpr AnchorPoint AnchorMiddleRight{100, 50};
inline constexpr AnchorPoint AnchorBottomLeft{0, 100};
inline constexpr AnchorPoint AnchorBottomCentre{50, 100};
inline constexpr AnchorPoint AnchorBottomRight{100, 100};
// Only as the second anchor: the same point as the first.
inline constexpr AnchorPoint AnchorNone{-1, -1};

// One anchored control: its top-left corner keeps `firstMargin` from the first anchor's position,
// its bottom-right corner (exclusive, x + width, y + height) `secondMargin` from the second's.
struct LayoutEntry {
    QPointer<QWidget> control;
    AnchorPoint firstAnchor;
    QPoint firstMargin;
    AnchorPoint secondAnchor;
    QPoint secondMargin;
};

// The position of an anchor in a client area: (W * x / 100, H * y / 100), each product divided
// separately, truncating toward zero.
QPoint AnchorPosition(QSize client, AnchorPoint anchor);

// The entry that keeps `controlRect` where it is in a client area of size `client`. A missing
// second anchor becomes the first.
LayoutEntry MakeLayoutEntry(QSize client, const QRect& controlRect, AnchorPoint first, AnchorPoint second);

// Where the entry's control goes in a client area of size `client`; never a negative size.
QRect ArrangedRect(QSize client, const LayoutEntry& entry);

// A window placement as it is remembered: the normal (restored) rectangle in screen coordinates
// with exclusive right and bottom, the show command and the placement flags.
struct WindowPlacement {
    static constexpr int ShowNormal = 1;
    static constexpr int ShowMinimized = 2;
    static constexpr int ShowMaximized = 3;
    static constexpr int LastShowCommand = 11;
    static constexpr int RestoreToMaximized = 2;  // flag: a minimised window comes back maximised
    static constexpr int AllFlags = 7;

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int showCommand = ShowNormal;
    int flags = 0;

    QRect NormalRect() const { return QRect(left, top, right - left, bottom - top); }
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// "%d,%d,%d,%d,%d,%d": left, top, right, bottom, show command, flags.
QString FormatPlacement(const WindowPlacement& placement);

// Reads the six-number text back. The text is outside input: it must be exactly six decimal
// integers in range, a rectangle of positive size within the widget limits, a known show command
// and known flags; anything else gives nothing.
std::optional<WindowPlacement> ParsePlacement(const QString& text);

// True when enough of `rect` lies on one of the `screens` (available areas) for the user to reach
// and move the window.
bool PlacementReachable(const QRect& rect, const QList<QRect>& screens);

// A dialog whose registered controls move and stretch with its size by their anchors. It cannot be
// made smaller than it opened, shows a size grip in its bottom-right corner while not maximised,
// and can remember its placement in the settings store.
//
// A derived dialog builds its controls in its constructor and overrides OnInitDialog(), which runs
// once, just before the dialog first appears: it calls the base first, then AnchorControl() for
// each control, then EnablePlacementMemory().
class CAnchoredDialog : public QDialog {
    Q_OBJECT

public:
    explicit CAnchoredDialog(QWidget* parent = nullptr);
    ~CAnchoredDialog() override;

    // Registers a direct child control with its anchors. False (nothing registered) before the
    // base initialisation, for a control that is not a child of this dialog, for a first anchor
    // that is no anchor, or for percentages outside 0..100.
    bool AnchorControl(QWidget* control, AnchorPoint firstAnchor, AnchorPoint secondAnchor = AnchorNone);

    // Remembers the placement in `Config` / `FindPlacement` of `store` from now on and restores the
    // saved one at once. The store must outlive the dialog.
    void EnablePlacementMemory(ProfileStore& store);

    // Moves every registered control to the place its anchors give for the current size.
    void ArrangeLayout();

    // Writes the current placement, when placement memory is on.
    void SavePlacement();
    // Applies the saved placement when it is well-formed and reachable on a screen; otherwise
    // the window stays where it is.
    void RestorePlacement();

    // True when a point in client coordinates lies on the visible size grip.
    bool HitsSizeGrip(QPoint clientPoint) const;

    bool IsInitialised() const { return initialised; }
    QSize MinTrackSize() const { return minTrackSize; }
    QRect GripRect() const { return gripRect; }
    const QSizeGrip* SizeGrip() const { return grip; }
    const std::vector<LayoutEntry>& Entries() const { return entries; }

protected:
    // Base part: fixes the opening size as the minimum size and places the size grip.
    virtual void OnInitDialog();

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PlaceGrip();
    void UpdateGripVisibility();

    std::vector<LayoutEntry> entries;
    QSizeGrip* grip;  // child of the dialog
    QSize gripSize;   // the style's scroll bar extent, read once
    QRect gripRect;
    QSize minTrackSize;
    bool initialised = false;
    ProfileStore* placementStore = nullptr;  // placement memory is on while set
};

}  // namespace vantrel
