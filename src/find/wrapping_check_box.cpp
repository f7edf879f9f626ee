/*
 * Paints a check box by hand so that its label can wrap: the style supplies the indicator and the
 * metrics, and the text and focus frame are laid out in what is left of the widget's rectangle.
 */
#include "find/wrapping_check_box.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace vantrel {

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    QRect textRect = option.rect;
    // QRect::right() is left + width - 1, hence the extra 1: an indicator at x 0, 13 wide, with a
    // spacing of 6 puts the text at 19.
    textRect.setLeft(indicator.rect.right() + 1 + spacing);
    const int alignment = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    painter.drawItemText(textRect, alignment, option.palette, isEnabled(), text(), QPalette::WindowText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = option.fontMetrics.boundingRect(textRect, alignment, text()).intersected(textRect);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace vantrel
