// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/MapChoiceModel.h"

// Holds the rows of one two-column map list and replaces them as a whole. setChoices swaps them
// inside a model reset, so attached views drop their current row and need a new one afterwards,
// while find turns a map name into a row number for index().
void MapChoiceModel::setChoices(QList<MapCatalogue::MapChoice> choices)
{
    beginResetModel();
    m_choices = std::move(choices);
    endResetModel();
}

int MapChoiceModel::find(const QString &mapName) const
{
    for (int i = 0; i < m_choices.size(); ++i) {
        if (m_choices[i].map_name == mapName)
            return i;
    }
    return -1;
}

int MapChoiceModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent gets zero rows.
    return parent.isValid() ? 0 : int(m_choices.size());
}

int MapChoiceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant MapChoiceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_choices.size() || role != Qt::DisplayRole)
        return {};
    const MapCatalogue::MapChoice &c = m_choices[index.row()];
    // A column other than 0 yields the long name.
    return index.column() == 0 ? c.map_name : c.long_name;
}

QVariant MapChoiceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Map") : QStringLiteral("LongName");
}
