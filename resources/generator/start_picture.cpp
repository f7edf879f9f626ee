/*
 * Draws the start picture: an icon beside a large name, a coloured stripe and the version below
 * it, and a tagline near the bottom edge. The texts are measured before anything is painted,
 * because the position of the whole block depends on their widths. The vertical positions all
 * follow from the baseline of the name, except the tagline, which is placed from the bottom.
 */
#include "start_picture.h"

#include "platform/resource_ids.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace vantrel::generator {

namespace {

// Sizes are in pixels rather than points, so the layout does not change with the screen's
// resolution setting.
QFont PixelFont(int pixels, QFont::Weight weight) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

}  // namespace

QImage MakeStartPicture(const QString& version, const QString& iconSvg) {
    QImage image(StartPictureWidth, StartPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QFont nameFont = PixelFont(46, QFont::Bold);
    const QFont versionFont = PixelFont(15, QFont::Normal);
    const QFont tagFont = PixelFont(11, QFont::Normal);
    const QString name = QStringLiteral("Vantrel");
    const QString versionText = QStringLiteral("Version ") + version;
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics versionMetrics(versionFont);

    // Icon and text block, centred together a little above the middle.
    QSvgRenderer icon(iconSvg);
    constexpr int IconSize = 60;
    constexpr int Gap = 14;
    const int textWidth = std::max(nameMetrics.horizontalAdvance(name), versionMetrics.horizontalAdvance(versionText));
    // Without a readable SVG the text is centred alone and the picture is still made. With one, a
    // text 200 wide gives a block of 60 + 14 + 200 = 274, and the text starts 74 to the right of
    // the icon's left edge.
    const int blockWidth = icon.isValid() ? IconSize + Gap + textWidth : textWidth;
    const int left = (image.width() - blockWidth) / 2;
    const int textLeft = icon.isValid() ? left + IconSize + Gap : left;
    const int nameBaseline = 86;
    if (icon.isValid()) icon.render(&p, QRectF(left, nameBaseline - 48, IconSize, IconSize));

    p.setFont(nameFont);
    p.setPen(QColor(0x1f, 0x3b, 0x5c));
    p.drawText(textLeft, nameBaseline, name);

    QLinearGradient accent(textLeft, 0, textLeft + textWidth, 0);
    accent.setColorAt(0, QColor(0x2f, 0x7f, 0xd8));
    accent.setColorAt(1, QColor(0x17, 0xa2, 0xa2));
    // The stripe covers y 95 to 98 and so ends level with the icon, which spans 38 to 98. Starting
    // 2 further right and being 2 narrower keeps its right end at the edge of the text.
    p.fillRect(QRectF(textLeft + 2, nameBaseline + 9, textWidth - 2, 3), accent);

    p.setFont(versionFont);
    p.setPen(QColor(0x4a, 0x55, 0x63));
    p.drawText(textLeft + 2, nameBaseline + 32, versionText);

    p.setFont(tagFont);
    p.setPen(QColor(0x8a, 0x93, 0x9f));
    p.drawText(QRect(0, image.height() - 34, image.width(), 20), Qt::AlignCenter, QStringLiteral("Picture slide show"));
    return image;
}

}  // namespace vantrel::generator
