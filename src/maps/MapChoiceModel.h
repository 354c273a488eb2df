// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "maps/MapCatalogue.h"

#include <QAbstractTableModel>

// One of the map editor's lists: columns "Map" and "LongName"; the levelshot
// file rides along unseen.
class MapChoiceModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setChoices(QList<MapCatalogue::MapChoice> choices);
    const MapCatalogue::MapChoice &choice(int row) const { return m_choices.at(row); }
    // The first row whose map name is exactly this one; -1 when none.
    int find(const QString &mapName) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<MapCatalogue::MapChoice> m_choices;
};
