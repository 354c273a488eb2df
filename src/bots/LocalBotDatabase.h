// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/BotEntry.h"
#include "platform/ErrorInfo.h"

#include <QAbstractTableModel>

#include <optional>

// The user's own collection of bots, kept in "BotBase.dat": one line per bot,
// its five fields joined by "¤". Shown by the local bot database window as a
// list with the columns Name, Model, Skill, Team and Delay after an icon column.
class LocalBotDatabase : public QAbstractTableModel
{
    Q_OBJECT

public:
    static inline const QString kFileName = QStringLiteral("BotBase.dat");
    static constexpr int kNameColumn = 1; // after the icon column

    using QAbstractTableModel::QAbstractTableModel;

    // Reads the file; a missing or empty file gives an empty list without a
    // message. A line of fewer than five fields is skipped, so the bots after it
    // load too; the first such line is reported (component "Fragkit").
    std::optional<ErrorInfo> load(const QString &path);
    // The same from an open device; name is the file's name for the report.
    std::optional<ErrorInfo> read(QIODevice &device, const QString &name);
    // Writes every bot, safely: the old file stays whole when this fails.
    bool save(const QString &path, ErrorInfo *error = nullptr) const;
    // Writes every bot to an open device; false when it refused any of it.
    bool write(QIODevice &device) const;

    int count() const { return int(m_bots.size()); }
    const BotEntry &bot(int row) const { return m_bots.at(row); }
    void append(const BotEntry &bot);
    void removeAt(int row);
    void clearAll();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<BotEntry> m_bots;
};
