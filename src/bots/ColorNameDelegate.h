// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

// Draws a list cell's text, a name with Quake III colour codes, in its colours
// (the cells of ColorName), the codes themselves unseen. The model's text stays
// the raw name, so copying a row copies the codes. Colours too light for the
// list's background are drawn darker, and white as the list's own text.
class ColorNameDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
