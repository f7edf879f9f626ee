#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace vantrel {

// Converts dialog-template units to pixels from the dialog font: a horizontal unit is a quarter
// of the font's average character width, a vertical unit an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseUnitX, int baseUnitY) : baseX(baseUnitX), baseY(baseUnitY) {}

    int ToPixelsX(int units) const { return units * baseX / 4; }
    int ToPixelsY(int units) const { return units * baseY / 8; }
    QPoint ToPixels(QPoint units) const { return {ToPixelsX(units.x()), ToPixelsY(units.y())}; }
    QSize ToPixels(QSize units) const { return {ToPixelsX(units.width()), ToPixelsY(units.height())}; }
    // A template rectangle given as x, y, width, height in dialog units.
    QRect ToPixels(int x, int y, int width, int height) const {
        return {ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height)};
    }

    int baseUnitX() const { return baseX; }
    int baseUnitY() const { return baseY; }

private:
    int baseX;
    int baseY;
};

}  // namespace vantrel
