// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/PlayerTableModel.h"

#include "remote/Rcon.h"

using namespace Qt::StringLiterals;

// Shows one parsed status table to a view, read-only. setTable() replaces the whole table inside a
// model reset, which makes views drop their selection and indexes, so a caller that wants to keep
// a choice must note it first. data() fetches its row through player(), which also does the range
// check.
void PlayerTableModel::setTable(const ServerStatus::Table &table)
{
    beginResetModel();
    m_table = table;
    endResetModel();
}

// Points into the held table, so it is good only until the next setTable(). Null for a row out of
// range, -1 included.
const ServerStatus::Player *PlayerTableModel::player(int row) const
{
    return row >= 0 && row < m_table.players.size() ? &m_table.players[row] : nullptr;
}

int PlayerTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_table.players.size());
}

int PlayerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PlayerTableModel::data(const QModelIndex &index, int role) const
{
    const ServerStatus::Player *p = player(index.row());
    if (!p)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == Name || index.column() == Address ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                                   : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && index.column() == Name)
        return Rcon::escapeLine(Rcon::withoutColours(p->name));
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Slot:
        return p->slot;
    case Name:
        return Rcon::escapeLine(p->name);
    case Score:
        return p->score;
    case Ping:
        return p->ping;
    case Address:
        return Rcon::escapeLine(p->address);
    case Rate:
        return p->rate;
    default:
        return {};
    }
}

QVariant PlayerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // In the order of the Column enum, whose values index this list.
    static const QStringList titles{u"Slot"_s, u"Name"_s, u"Score"_s, u"Ping"_s, u"Address"_s, u"Rate"_s};
    return titles.value(section);
}
