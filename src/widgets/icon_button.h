#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QString>

#include <array>

namespace vantrel {

class Desktop;

// A flat push button showing an icon (and a text, if any). At rest it shows only its content on
// the button face; under the pointer it shows its hover icon and background with a raised 1-pixel
// border; while pressed a sunken border, its content moved by one pixel. It can open a web
// address when clicked; the click still reaches every other receiver, as with any push button.
class CIconButton : public QPushButton {
    Q_OBJECT

public:
    // Colour indices of SetColor.
    enum ColorIndex : int {
        kBackgroundIn = 0,     // background while hovered or pressed
        kForegroundIn = 1,     // text while hovered or pressed
        kBackgroundOut = 2,    // background otherwise
        kForegroundOut = 3,    // text otherwise
        kBackgroundFocus = 4,  // background while focused and neither hovered nor pressed
        kForegroundFocus = 5,  // kept, not drawn
        kColorCount = 6,
    };

    // Results of the setters; the callers may ignore them.
    static constexpr int kOk = 0;
    static constexpr int kIconUnreadable = 1;
    static constexpr int kInvalidColorIndex = 3;
    static constexpr int kInvalidAlignment = 4;

    static constexpr int kMaxUrlBytes = 260;

    explicit CIconButton(QWidget* parent = nullptr);
    // A button that can open its url through the desktop.
    explicit CIconButton(Desktop& desktop, QWidget* parent = nullptr);

    // Loads the icons of the program's resources ":/icons/<id>.svg" (normalId 0 = none). The hover
    // look is ":/icons/<hoverId>-hover.svg" where that exists; a button with one id and such a
    // file then shows "<hoverId>.svg" at rest. kIconUnreadable (and no icons) when one is missing.
    int SetIcon(int hoverId, int normalId = 0);
    // The same from SVG files (normalPath empty = none).
    int SetIconFiles(const QString& hoverPath, const QString& normalPath = QString());

    int SetColor(int index, const QColor& color, bool repaint = true);
    QColor GetColor(int index) const;
    void SetDefaultColors(bool repaint = true);

    // Icon left of the text (0) is drawn; 0 to 3 are accepted.
    int SetAlign(int alignment, bool repaint = true);
    int GetAlign() const { return alignment; }

    // No text: nothing changes. Texts with "\n" show as several lines.
    void SetTooltipText(const QString& text, bool activate = true);
    bool IsTooltipActive() const { return tooltipActive; }

    // Keeps at most kMaxUrlBytes bytes of the text (whole characters only); empty = no address.
    void SetURL(const QString& text);
    QString GetURL() const { return url; }

    void CancelHover();
    bool IsHover() const { return hover; }

    // Where the icon of the given size is drawn, for an item rectangle and state.
    static QRect ImageRect(const QRect& item, QSize icon, bool hasText, bool pressed);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Icon {
        QString path;
        QSize size;      // the picture's own size, in device-independent pixels
        QPixmap pixmap;  // rendered once for the drawn size and the screen's pixel ratio
        QSize pixmapSize;
        bool Loaded() const { return !size.isEmpty(); }
    };

    void TrackHover(const QPoint& pos, Qt::MouseButtons buttons);
    void OnClicked();
    const QPixmap& Rendered(Icon& icon, QSize size);
    void ReleaseIcons();

    Desktop* desktop = nullptr;
    bool hover = false;
    int alignment = 0;
    std::array<QColor, kColorCount> colors;
    Icon hoverIcon;
    Icon normalIcon;
    QString url;
    bool tooltipActive = false;
};

}  // namespace vantrel
