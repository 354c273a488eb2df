// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

// Grid lines for the lists, switched by the settings dialog. A column can have
// its cells drawn by another delegate (a name in its colours) under the same lines.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool grid = false;

    void setColumnDelegate(int column, QAbstractItemDelegate *delegate)
    {
        m_columns.insert(column, delegate);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (QAbstractItemDelegate *own = m_columns.value(index.column()))
            own->paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
        if (!grid)
            return;
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (QAbstractItemDelegate *own = m_columns.value(index.column()))
            return own->sizeHint(option, index);
        return QStyledItemDelegate::sizeHint(option, index);
    }

private:
    QHash<int, QPointer<QAbstractItemDelegate>> m_columns;
};
