#include "platform/dialog_units.h"

#include <QFontMetrics>

namespace vantrel {

namespace {
// The average width of the 52 letters, rounded, as dialog base units are defined.
int AverageCharWidth(const QFontMetrics& metrics) {
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return (width / 26 + 1) / 2;
}
}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    baseX = qMax(1, AverageCharWidth(metrics));
    baseY = qMax(1, metrics.height());
}

}  // namespace vantrel
