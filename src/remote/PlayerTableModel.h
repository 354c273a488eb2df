// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/ServerStatus.h"

#include <QAbstractTableModel>

// The players of the last "status" as the remote console lists them: slot,
// name (with its colour codes, drawn in colour by the view), score, ping,
// address and rate.
class PlayerTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Slot,
        Name,
        Score,
        Ping,
        Address,
        Rate,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setTable(const ServerStatus::Table &table);
    const ServerStatus::Table &table() const { return m_table; }
    const ServerStatus::Player *player(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ServerStatus::Table m_table;
};
