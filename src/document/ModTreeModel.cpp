// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ModTreeModel.h"

#include "document/RowLook.h"

// Presents a ModTree to Qt's item views and passes their edits back to it. An index carries only
// its node's number, so lookups turn an index into a number with numberOf() and ask m_tree. Number
// 0 stands both for an invalid index and for the parent of a MOD node, which lets one children()
// call serve the roots and the documents. Structural changes run between the matching begin and
// end calls, since a view that is not told keeps stale rows.
ModTreeModel::ModTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void ModTreeModel::setTree(const ModTree &tree)
{
    beginResetModel();
    m_tree = tree;
    endResetModel();
}

QModelIndex ModTreeModel::indexOf(int number) const
{
    // Zero is refused here too, so the parent number of a MOD node gives the invalid index, Qt's
    // form of the root.
    if (number < 1 || number > m_tree.count())
        return {};
    const int parent = m_tree.node(number).parent;
    // The row is the place among the siblings, not the number: if node 6 is the second child of
    // node 2, children(2) has it at row 1.
    const QList<int> siblings = m_tree.children(parent);
    return createIndex(int(siblings.indexOf(number)), 0, quintptr(number));
}

int ModTreeModel::addMod(const QString &text, const QString &directory)
{
    // Views must hear the row before the node exists. A new node takes the highest number, so it
    // comes last among the roots.
    const int row = int(m_tree.roots().size());
    beginInsertRows({}, row, row);
    const int number = m_tree.addMod(text, directory);
    endInsertRows();
    return number;
}

int ModTreeModel::addDocument(int parent, const QString &text, const QString &fileName)
{
    // Checked before beginInsertRows(), because an announced insertion cannot be withdrawn if the
    // tree then refuses the parent.
    if (parent < 1 || parent > m_tree.count() || m_tree.node(parent).parent != 0)
        return 0;
    const int row = int(m_tree.children(parent).size());
    beginInsertRows(indexOf(parent), row, row);
    const int number = m_tree.addDocument(parent, text, fileName);
    endInsertRows();
    return number;
}

bool ModTreeModel::removeNode(int number)
{
    // Refusing before the reset spares the views the loss of their selection and open branches
    // when nothing is removed.
    if (number < 1 || number > m_tree.count() || ModTree::isProtected(number))
        return false;
    // Removal renumbers the nodes after it, and with them every internal id.
    beginResetModel();
    const bool removed = m_tree.remove(number);
    endResetModel();
    return removed;
}

QModelIndex ModTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const QList<int> children = m_tree.children(numberOf(parent));
    if (row >= children.size())
        return {};
    return createIndex(row, 0, quintptr(children[row]));
}

QModelIndex ModTreeModel::parent(const QModelIndex &child) const
{
    const int number = numberOf(child);
    if (number == 0)
        return {};
    return indexOf(m_tree.node(number).parent);
}

int ModTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const int number = numberOf(parent);
    // Documents hold no nodes.
    if (number != 0 && m_tree.node(number).parent != 0)
        return 0;
    return int(m_tree.children(number).size());
}

int ModTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ModTreeModel::data(const QModelIndex &index, int role) const
{
    const int number = numberOf(index);
    if (number == 0)
        return {};
    const ModTreeNode &n = m_tree.node(number);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return n.text;
    case Qt::DecorationRole:
        return RowLook::icon(n.iconKey());
    default:
        return {};
    }
}

bool ModTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int number = numberOf(index);
    if (role != Qt::EditRole || number == 0 || ModTree::isProtected(number))
        return false;
    const QString text = value.toString();
    if (!m_tree.rename(number, text)) {
        // Only a text the tree refuses is signalled; a wrong role, an invalid index or a protected
        // node fails silently.
        Q_EMIT renameRefused(text);
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags ModTreeModel::flags(const QModelIndex &index) const
{
    const int number = numberOf(index);
    if (number == 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without this flag a view opens no editor; setData() repeats the check for callers that do
    // not ask for flags.
    if (!ModTree::isProtected(number))
        f |= Qt::ItemIsEditable;
    return f;
}
