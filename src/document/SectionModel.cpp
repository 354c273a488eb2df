// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/SectionModel.h"

#include "document/ConfigDocument.h"
#include "document/RowLook.h"

using namespace Qt::StringLiterals;

// Keeps a section's rows and reports each change of them to the attached views. Callers count
// positions from 1 and Qt counts rows from 0, so the editing methods subtract one. An edit checks
// its arguments, changes the rows with the matching model notice, then calls changed() to mark the
// document. Loading goes through appendLoaded(), optionally between beginLoad() and endLoad(), and
// never marks it.
SectionModel::SectionModel(SectionId id, ConfigDocument *document)
    : QAbstractTableModel(document)
    , m_id(id)
    , m_document(document)
{
}

void SectionModel::changed()
{
    m_document->setDocumentChanged(true);
}

bool SectionModel::insertAt(int position, const ConfigItem &item)
{
    // One past the end is allowed and appends: with 3 rows, position 4 inserts at row 3. The kind
    // must match because columnCount() and setBold() rely on all rows being of the section's kind.
    if (position < 1 || position > count() + 1 || rowKind(item) != kind())
        return false;
    beginInsertRows({}, position - 1, position - 1);
    m_rows.insert(position - 1, item);
    endInsertRows();
    changed();
    return true;
}

bool SectionModel::removeAt(int position)
{
    if (!valid(position))
        return false;
    beginRemoveRows({}, position - 1, position - 1);
    m_rows.removeAt(position - 1);
    endRemoveRows();
    changed();
    return true;
}

bool SectionModel::replaceAt(int position, const ConfigItem &item)
{
    if (!valid(position) || rowKind(item) != kind())
        return false;
    m_rows[position - 1] = item;
    // The whole row is reported, since a replacement may alter any of its fields.
    Q_EMIT dataChanged(index(position - 1, 0), index(position - 1, columnCount() - 1));
    changed();
    return true;
}

bool SectionModel::moveUp(int position)
{
    if (!valid(position) || position == 1)
        return false;
    // Qt wants the row to insert before: position 3 is row 2 and goes before row 1. For
    // neighbours, the swap gives the same order as that move.
    beginMoveRows({}, position - 1, position - 1, {}, position - 2);
    m_rows.swapItemsAt(position - 1, position - 2);
    endMoveRows();
    changed();
    return true;
}

bool SectionModel::moveDown(int position)
{
    if (!valid(position) || position == count())
        return false;
    // Moving a row down by one is moving the row below it up.
    return moveUp(position + 1);
}

bool SectionModel::setBold(int position, const QString &bold)
{
    // The kind is tested before std::get, which would throw on a bot or map row.
    if (!valid(position) || kind() != RowKind::Cvar)
        return false;
    std::get<CvarRow>(m_rows[position - 1]).setField(CvarRow::Bold, bold);
    Q_EMIT dataChanged(index(position - 1, 0), index(position - 1, columnCount() - 1));
    changed();
    return true;
}

bool SectionModel::highlight(int position)
{
    return setBold(position, u"bold"_s);
}

bool SectionModel::unhighlight(int position)
{
    return setBold(position, QString());
}

void SectionModel::beginLoad()
{
    // While this is set, appendLoaded() sends no notice per row; the single reset covers them all.
    // Each beginLoad() needs its endLoad(), or the views stay in the middle of a reset.
    m_loading = true;
    beginResetModel();
}

void SectionModel::endLoad()
{
    endResetModel();
    m_loading = false;
}

void SectionModel::appendLoaded(ConfigItem &&item)
{
    // Checked in debug builds only, so the caller must pass a row of this section's kind.
    Q_ASSERT(rowKind(item) == kind());
    if (m_loading) {
        m_rows.append(std::move(item));
        return;
    }
    beginInsertRows({}, count(), count());
    m_rows.append(std::move(item));
    endInsertRows();
}

void SectionModel::clear()
{
    // An empty section skips the reset, which would make views drop their state for nothing.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int SectionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int SectionModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The icon column, then the fields; cvar lists end in a zero-width column.
    return kind() == RowKind::Cvar ? 4 : 6;
}

QVariant SectionModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index of another model or one outside the current rows and columns, which keeps
    // the at() below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ConfigItem &item = m_rows.at(index.row());
    const int column = index.column();

    if (role == Qt::DecorationRole)
        return column == 0 ? RowLook::icon(iconKeyFor(kind())) : QVariant();

    if (const auto *cvar = std::get_if<CvarRow>(&item)) {
        switch (role) {
        case Qt::DisplayRole:
            if (column == 1)
                return cvar->description();
            if (column == 2)
                return cvar->value();
            return {};
        case Qt::ToolTipRole: {
            const QString tip = cvar->row_tooltip();
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        case Qt::FontRole:
            // Bold covers columns 0 to 2 and leaves out the zero-width last one.
            return cvar->highlighted() && column <= 2 ? RowLook::boldFont() : QVariant();
        }
        return {};
    }
    if (role != Qt::DisplayRole || column == 0)
        return {};
    // Column 0 is the icon, so fields start one column later: a bot's Skill in column 3 is field
    // 2. Cvar rows have returned above.
    return std::visit([column](const auto &row) { return row.fieldText(std::size_t(column - 1)); }, item);
}

QVariant SectionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    // Each array needs as many entries as columnCount() gives for its kind, 4 for cvars and 6 for
    // bots and maps, because the check above bounds the section by that count alone.
    static const char *const cvarHeaders[] = {"", "Description", "Value", ""};
    static const char *const botHeaders[] = {"", "Name", "Model", "Skill", "Team", "Delay"};
    static const char *const mapHeaders[] = {"",          "Map Name",     "Timelimit",
                                             "Fraqlimit", "Capturelimit", "Gametype"};
    switch (kind()) {
    case RowKind::Cvar:
        return QString::fromLatin1(cvarHeaders[section]);
    case RowKind::Bot:
        return QString::fromLatin1(botHeaders[section]);
    case RowKind::Map:
        return QString::fromLatin1(mapHeaders[section]);
    }
    return {};
}
