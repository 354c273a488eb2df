// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ErrorInfo.h"

#include <QIODevice>
#include <QList>
#include <QString>

#include <optional>

// A node of the tree of MODs and documents. Nodes are numbered from 1 in the
// order they were added; a document node names its MOD node by that number.
struct ModTreeNode
{
    QString text;
    QString tag;    // MOD directory, or the document's file name in the data folder
    int parent = 0; // number of the MOD node of a document node; 0 for a MOD node
    bool expanded = false; // shown open in the tree; kept in the settings, not in the tree file

    // The tag alone decides the kind: "Data..." is a document.
    bool isDocument() const { return tag.startsWith(QLatin1String("Data")); }
    QString iconKey() const { return isDocument() ? QStringLiteral("Icon2") : QStringLiteral("Icon1"); }
};

class ModTree
{
public:
    // Nodes 1 to 4 keep their text and cannot be deleted.
    static constexpr int kProtectedNodes = 4;

    static ModTree defaultTree();

    int count() const { return int(m_nodes.size()); }
    const ModTreeNode &node(int number) const { return m_nodes.at(number - 1); }
    const QList<ModTreeNode> &nodes() const { return m_nodes; }

    // Numbers of the root nodes, and of the children of a node, in number order.
    QList<int> roots() const;
    QList<int> children(int number) const;
    // The node itself for a MOD node, its parent for a document node.
    int modNodeOf(int number) const;

    // Returns the new node's number.
    int addMod(const QString &text, const QString &directory);
    // Adds a document as the last child of the MOD node; 0 when parent is no MOD node.
    int addDocument(int parent, const QString &text, const QString &fileName);
    static bool isProtected(int number) { return number >= 1 && number <= kProtectedNodes; }
    // Refused for the protected nodes and for texts the file cannot hold.
    bool rename(int number, const QString &text);
    // Removes the node and, for a MOD node, all its documents; later nodes are renumbered.
    // Refused for the protected nodes.
    bool remove(int number);

    static bool isStorableText(const QString &text);

    void setExpanded(int number, bool expanded);
    // The numbers of the open nodes, in number order.
    QList<int> expandedNodes() const;

private:
    QList<ModTreeNode> m_nodes;
};

// Reading "Menu.dat".
struct ModTreeReadResult
{
    std::optional<ModTree> tree;
    QString damaged_message;               // the file is damaged: show it and end the program
    std::optional<ErrorInfo> system_error; // the file could not be read or created
};

// Reads a tree from its file's bytes: no tree for an empty or damaged file.
std::optional<ModTree> ParseModTree(QIODevice &device);

// Reads the tree file, writing the default file first when it is missing or empty.
ModTreeReadResult ReadModTree(const QString &path);
// Replaces the tree file; the old one stays whole when this fails.
bool WriteModTree(const ModTree &tree, const QString &path, ErrorInfo *error = nullptr);

// A file name cannot hold a separator or NUL, nor be "." or "..".
bool isUsableFileName(const QString &name);
// The path of a document node's file in the program folder's data folder;
// empty for a tag that would name a path out of it.
QString documentPath(const QString &programFolder, const QString &tag);
