// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ConfigItem.h"
#include "document/Sections.h"

#include <QAbstractTableModel>
#include <QList>

class ConfigDocument;

// One section of the current document: its rows, and the list view's model of them.
// Positions are 1-based, as in the lists.
class SectionModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    SectionModel(SectionId id, ConfigDocument *document);

    SectionId id() const { return m_id; }
    const SectionInfo &info() const { return sectionInfo(m_id); }
    RowKind kind() const { return info().kind; }

    int count() const { return int(m_rows.size()); }
    const ConfigItem &rowAt(int position) const { return m_rows.at(position - 1); }
    const QList<ConfigItem> &rows() const { return m_rows; }

    // Editing operations; each sets document_changed. They refuse (return false)
    // a position out of range or a row of another kind.
    bool insertAt(int position, const ConfigItem &item);
    bool removeAt(int position);
    bool replaceAt(int position, const ConfigItem &item);
    bool moveUp(int position);
    bool moveDown(int position);
    bool highlight(int position);
    bool unhighlight(int position);

    // Loading and clearing leave document_changed alone.
    void appendLoaded(ConfigItem &&item);
    void beginLoad();
    void endLoad();
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool setBold(int position, const QString &bold);
    bool valid(int position) const { return position >= 1 && position <= count(); }
    void changed();

    SectionId m_id;
    ConfigDocument *m_document;
    QList<ConfigItem> m_rows;
    bool m_loading = false;
};
