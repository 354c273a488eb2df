// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/DocumentTexts.h"
#include "document/ModTree.h"
#include "platform/FileSafety.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Reads the menu file into a ModTree and prints its MODs with their setups, as indented tables or
// as one JSON array. Both forms are built in the same walk over the roots and their children, so
// they hold the same setups in the same order. The command only reads.
const QString kHelp = uR"(Usage: fragkit-cli list [--json]

Prints the tree of the program folder: each MOD (its name and directory) with
its setups (name and document path), in the order the window shows them. A
setup's name serves as DOCUMENT in every command while no other setup has it.

Options:
  --json   print the tree as JSON: an array of MODs, each {"mod", "directory",
           "setups": [{"name", "path"}]}
)"_s;

int list(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption json(u"json"_s);
    parser.addOption(json);
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return Cli::usageError(run.err, u"list takes no operands"_s);
    const QString programFolder = run.programFolder();
    // A folder never used has the default tree; nothing is made for a look.
    ModTree tree = ModTree::defaultTree();
    QFile menu(QDir(programFolder).filePath(DocumentTexts::kMenuFile));
    // A missing menu file is no error here: the default tree set above is what gets printed.
    if (QFile::exists(menu.fileName())) {
        if (const auto problem = FileSafety::openRegular(menu)) {
            run.err << "fragkit-cli: " << problem->generalErrorText().simplified() << Qt::endl;
            return Cli::kFailed;
        }
        // An empty file counts like a missing one and keeps the default tree; handing it to the
        // parser could report it as damaged.
        if (menu.size() > 0) {
            const auto read = ParseModTree(menu);
            if (!read) {
                // A damaged tree ends the command. Falling back to the default tree would show a
                // script setups that are not the user's.
                run.err << "fragkit-cli: " << QDir::toNativeSeparators(menu.fileName())
                        << " is damaged: the window says how when it starts" << Qt::endl;
                return Cli::kFailed;
            }
            tree = *read;
        }
    }
    QJsonArray mods;
    for (const int mod : tree.roots()) {
        const ModTreeNode &node = tree.node(mod);
        QJsonArray setups;
        // Rows are gathered anew for each MOD, since its table is printed right after its heading.
        QList<QStringList> rows;
        for (const int child : tree.children(mod)) {
            const ModTreeNode &setup = tree.node(child);
            // The tag means two things: on a MOD it is the directory, on a setup the file name
            // that documentPath turns into a full path.
            const QString path = documentPath(programFolder, setup.tag);
            setups.append(QJsonObject{{u"name"_s, setup.text}, {u"path"_s, path}});
            rows.append({setup.text, path});
        }
        mods.append(QJsonObject{{u"mod"_s, node.text}, {u"directory"_s, node.tag}, {u"setups"_s, setups}});
        // Text goes out MOD by MOD, while JSON has to wait for the end of the loop to be one valid
        // array. A MOD with text Arena and tag baseq3 prints as "Arena (baseq3)".
        if (!parser.isSet(json)) {
            run.out << node.text << " (" << node.tag << ")" << Qt::endl;
            Cli::printTable(run.out, rows, u"  "_s);
        }
    }
    if (parser.isSet(json))
        run.out << QJsonDocument(mods).toJson(QJsonDocument::Indented);
    return Cli::kOk;
}

} // namespace

Cli::Command listCommand()
{
    return {u"list"_s, u"print the MODs and their setups"_s, list};
}
