// SPDX-License-Identifier: GPL-3.0-or-later
#include "bots/ColorNameDelegate.h"

#include "bots/ColorName.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

// Paints and measures list cells whose text holds colour codes. paint() lets the style draw the
// cell without its text and then writes the characters itself, each in the colour
// ColorName::cells() gave it. sizeHint() measures the text without codes through the function
// below. Both must use the same parsing, or the measured width would not fit what is drawn.
QString shownText(const QString &raw)
{
    QString text;
    for (const ColorName::Cell &cell : ColorName::cells(raw))
        text += cell.character;
    return text;
}

} // namespace

void ColorNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString raw = opt.text;
    // The style would otherwise draw the raw name, codes included, beneath the coloured one.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const bool selected = opt.state & QStyle::State_Selected;
    const QColor text = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // Must match what the style has painted behind the text, since the lightness test below
    // depends on it.
    const QColor background = opt.palette.color(selected ? QPalette::Highlight : QPalette::Base);
    const QRect box =
        style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(2, 0, -2, 0);
    const QFontMetrics metrics(opt.font);
    painter->save();
    painter->setFont(opt.font);
    painter->setClipRect(box);
    int x = box.left();
    // Centres the line: with a box 20 high from top 0, ascent 12 and descent 4, the baseline is 14
    // and the text spans 2 to 18.
    const int baseline = box.top() + (box.height() + metrics.ascent() - metrics.descent()) / 2;
    for (const ColorName::Cell &cell : ColorName::cells(raw)) {
        QColor colour = cell.colour;
        // White is both the colour before any code and that of "^7", so both follow the list's
        // text colour and stay readable when selected.
        if (colour == Qt::white)
            colour = text;
        else if (background.lightness() > 128 && colour.lightness() > 100)
            colour = colour.darker(170);
        painter->setPen(colour);
        painter->drawText(QPoint(x, baseline), QString(cell.character));
        // Advances by the character's real width in the list's font; the fixed grid behind
        // cell.index is not used here.
        x += metrics.horizontalAdvance(cell.character);
        if (x > box.right())
            break;
    }
    painter->restore();
}

QSize ColorNameDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With the codes left in, the column would be sized for characters that are not drawn.
    opt.text = shownText(opt.text);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget);
}
