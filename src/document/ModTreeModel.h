// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ModTree.h"

#include <QAbstractItemModel>

// The tree of MODs and documents as the tree view shows it. Each index carries
// the node's number as its internal id; numbers change when a node is removed.
class ModTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit ModTreeModel(QObject *parent = nullptr);

    const ModTree &tree() const { return m_tree; }
    void setTree(const ModTree &tree);

    int numberOf(const QModelIndex &index) const { return index.isValid() ? int(index.internalId()) : 0; }
    QModelIndex indexOf(int number) const;
    const ModTreeNode &node(int number) const { return m_tree.node(number); }

    // Adds a MOD node at the end of the roots; returns its number.
    int addMod(const QString &text, const QString &directory);
    // Adds a document as the last child of the MOD node; 0 when parent is no MOD node.
    int addDocument(int parent, const QString &text, const QString &fileName);
    bool removeNode(int number);
    // Which nodes the view shows open; kept across removals, which renumber the nodes.
    void setExpanded(int number, bool expanded) { m_tree.setExpanded(number, expanded); }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Renaming in place: refused for the protected nodes and for texts the tree file cannot hold.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // A rename was refused because the text cannot be stored.
    void renameRefused(const QString &text);

private:
    ModTree m_tree;
};
