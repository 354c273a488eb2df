// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/ModTree.h"

#include "document/DocumentTexts.h"
#include "platform/Cp1252.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

using namespace DocumentTexts;

// Keeps the MOD tree as a flat list, in which a node's number is its place counted from 1 and a
// parent of 0 marks a MOD node. Documents hang under MOD nodes only, so the tree has two levels.
// WriteModTree() saves a line per node in list order and parseTree() adds them back in that order,
// which keeps the numbers valid without storing them. ReadModTree() puts the default tree in place
// of a missing or zero-byte file before it reads.
ModTree ModTree::defaultTree()
{
    ModTree tree;
    const QString baseq3 = QStringLiteral("baseq3");
    tree.addMod(QStringLiteral("Tournament"), baseq3);
    tree.addMod(QStringLiteral("Free For All Deathmatch"), baseq3);
    tree.addMod(QStringLiteral("Team Deathmatch"), baseq3);
    tree.addMod(QStringLiteral("Capture the Flag"), baseq3);
    return tree;
}

QList<int> ModTree::roots() const
{
    return children(0);
}

QList<int> ModTree::children(int number) const
{
    QList<int> result;
    for (int i = 0; i < count(); ++i) {
        if (m_nodes[i].parent == number)
            result.append(i + 1);
    }
    return result;
}

int ModTree::modNodeOf(int number) const
{
    const ModTreeNode &n = node(number);
    // One step up is enough, as the parent of a document is a MOD node.
    return n.parent == 0 ? number : n.parent;
}

int ModTree::addMod(const QString &text, const QString &directory)
{
    m_nodes.append({text, directory, 0});
    // The new node is the last one, so the count is its number.
    return count();
}

int ModTree::addDocument(int parent, const QString &text, const QString &fileName)
{
    // 0 is no node's number and so serves as the refusal, which parseTree() takes as damage.
    if (parent < 1 || parent > count() || node(parent).parent != 0)
        return 0;
    m_nodes.append({text, fileName, parent});
    return count();
}

bool ModTree::isStorableText(const QString &text)
{
    return Cp1252::isStorableField(text);
}

void ModTree::setExpanded(int number, bool expanded)
{
    if (number >= 1 && number <= count())
        m_nodes[number - 1].expanded = expanded;
}

QList<int> ModTree::expandedNodes() const
{
    QList<int> numbers;
    for (int i = 0; i < count(); ++i) {
        if (m_nodes[i].expanded)
            numbers.append(i + 1);
    }
    return numbers;
}

bool ModTree::rename(int number, const QString &text)
{
    if (number < 1 || number > count() || isProtected(number) || !isStorableText(text))
        return false;
    m_nodes[number - 1].text = text;
    return true;
}

// Removes the node together with its children and closes the gaps, so numbers held from before the
// call may be out of date. With MODs 1 and 2, document 3 under 1 and document 4 under 2, removing
// 1 drops 1 and 3; 2 becomes 1, and 4 becomes 2 with parent 1.
bool ModTree::remove(int number)
{
    if (number < 1 || number > count() || isProtected(number))
        return false;
    // New number of every node, 0 for the removed ones.
    QList<int> renumber(count() + 1, 0);
    QList<ModTreeNode> kept;
    for (int i = 1; i <= count(); ++i) {
        const ModTreeNode &n = node(i);
        if (i == number || n.parent == number)
            continue;
        kept.append(n);
        renumber[i] = int(kept.size());
    }
    // Parents hold old numbers until all the new ones are known. Entry 0 stays 0, which keeps MOD
    // nodes at the top.
    for (ModTreeNode &n : kept)
        n.parent = renumber[n.parent];
    m_nodes = kept;
    return true;
}

namespace {

enum class Parse
{
    Ok,
    Empty,
    TooFewFields,
    Damaged,
    ReadError
};

Parse parseTree(QIODevice &file, ModTree &tree)
{
    LineReader reader(&file);
    QString line;
    // The first line is read apart from the loop to tell a file without lines from one that ends
    // after some.
    if (!reader.readLine(line))
        return reader.hasError() ? Parse::ReadError : Parse::Empty;
    do {
        // The first three fields: the text, the folder or file, the parent; more are ignored.
        constexpr QChar kSeparator(0xA4);
        const QStringView text(line);
        // "Duel¤baseq3¤" has its separators at 4 and 11: the name is "Duel", the place "baseq3",
        // and the empty rest makes it a MOD.
        const qsizetype first = text.indexOf(kSeparator);
        const qsizetype second = first < 0 ? -1 : text.indexOf(kSeparator, first + 1);
        // A blank line has no separator and ends the reading here too.
        if (second < 0)
            return Parse::TooFewFields;
        const qsizetype third = text.indexOf(kSeparator, second + 1);
        const QString name = text.first(first).toString();
        const QString place = text.sliced(first + 1, second - first - 1).toString();
        const QStringView parentField = text.sliced(second + 1, (third < 0 ? text.size() : third) - second - 1);
        if (parentField.isEmpty()) {
            tree.addMod(name, place);
            // In a do loop this goes on to the condition, which reads the next line.
            continue;
        }
        bool isNumber = false;
        const int parent = parentField.trimmed().toInt(&isNumber);
        // The parent must be a MOD node read before this line.
        if (!isNumber || tree.addDocument(parent, name, place) == 0)
            return Parse::Damaged;
    } while (reader.readLine(line));
    return reader.hasError() ? Parse::ReadError : Parse::Ok;
}

} // namespace

// An empty device gives nothing, like a damaged one; no default tree steps in here.
std::optional<ModTree> ParseModTree(QIODevice &device)
{
    ModTree tree;
    if (parseTree(device, tree) != Parse::Ok)
        return std::nullopt;
    return tree;
}

bool WriteModTree(const ModTree &tree, const QString &path, ErrorInfo *error)
{
    // QSaveFile replaces the old file only on commit, so a failed write leaves it as it was.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        LineWriter writer(&file);
        for (const ModTreeNode &n : tree.nodes()) {
            writer.write(n.text);
            writer.write(kFieldSeparator);
            writer.write(n.tag);
            writer.write(kFieldSeparator);
            // A MOD's field stays empty: a written 0 would be read back as a parent number and
            // refused.
            if (n.parent != 0)
                writer.write(QString::number(n.parent));
            writer.endLine();
        }
        ok = writer.flush() && commitComplete(file);
    }
    if (!ok) {
        if (error)
            *error = ErrorInfo::fromFailedWrite(file, QDir::toNativeSeparators(path));
        file.cancelWriting();
    }
    return ok;
}

// Sets one of tree, system_error and damaged_message in the result, whichever way it ends.
ModTreeReadResult ReadModTree(const QString &path)
{
    ModTreeReadResult result;
    for (int pass = 0; pass < 2; ++pass) {
        // A file with content is not overwritten here, even when it turns out to be damaged.
        if (!QFile::exists(path) || (pass == 0 && QFileInfo(path).size() == 0)) {
            ErrorInfo error;
            if (!WriteModTree(ModTree::defaultTree(), path, &error)) {
                result.system_error = error;
                return result;
            }
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result.system_error = ErrorInfo::fromFile(file, QDir::toNativeSeparators(path));
            return result;
        }
        ModTree tree;
        switch (parseTree(file, tree)) {
        case Parse::Ok:
            result.tree = tree;
            return result;
        case Parse::Empty:
            continue; // replaced by the default file on the next pass
        case Parse::TooFewFields:
            result.damaged_message = kMenuTooFewFields;
            return result;
        case Parse::Damaged:
            result.damaged_message = kMenuDamaged;
            return result;
        case Parse::ReadError:
            result.system_error = ErrorInfo::fromFile(file, QDir::toNativeSeparators(path));
            return result;
        }
    }
    result.damaged_message = kMenuDamaged;
    return result;
}

// A backslash passes here; documentPath() refuses it in addition.
bool isUsableFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QString documentPath(const QString &programFolder, const QString &tag)
{
    // Callers get an empty path for a refused tag and have to test for it. With the folder
    // "/opt/fragkit", the tag "a.frk" gives "/opt/fragkit/Data/a.frk".
    if (!isUsableFileName(tag) || tag.contains(u'\\'))
        return {};
    return QDir(programFolder).filePath(DocumentTexts::kDataFolder + u'/' + tag);
}
