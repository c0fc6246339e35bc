/*
 * Paints a check box that draws its caption itself, with word wrapping, next to a style-drawn
 * indicator. It also makes the whole widget clickable.
 */
#include "WrappingCheckBox.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

void WrappingCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The caption is cleared so the style draws only the box; the text is drawn separately below
    // so it can wrap.
    option.text.clear();

    const int indicatorWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    // The indicator is centred vertically on the left. For example, with a height of 40 and an
    // indicator of 13, y is 13.
    option.rect = QRect(0, (height() - indicatorHeight) / 2, indicatorWidth, indicatorHeight);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);

    const QRect textRect(indicatorWidth + spacing, 0, width() - indicatorWidth - spacing, height());
    painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                         palette(), isEnabled(), caption, QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = textRect;
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const
{
    // Any point inside the widget counts as a hit, not only the style's click area.
    return rect().contains(pos);
}
