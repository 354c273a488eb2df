// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigFile.h"
#include "document/DocumentTexts.h"
#include "document/ModTree.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Makes a setup in two parts that have to agree: a document file in the data folder and a node in
// the menu file's tree. The command checks its arguments and passes addSetup a function that
// creates the file, either from the template or from another setup. addSetup reads the tree,
// refuses a duplicate name, has the file made and writes the tree last, so the tree on disk does
// not name a document that failed to be made.
const QString kHelp = uR"(Usage: fragkit-cli new NAME [--mod DIR] [--from DOCUMENT]

Makes a new setup called NAME from the template (configs/Default.frk of the
program folder), or as a copy of another setup, adds it to the tree under the
MOD of DIR and prints the path of its document. The window shows it at its next
look at the tree.

Options:
  --mod DIR          the MOD the setup belongs to: a MOD of the tree by its name
                     ("Capture the Flag") or its directory (default: baseq3); a
                     directory the tree has no MOD of gets one, named after it
  --from DOCUMENT    copy this setup (a path or a setup's name) in place of the
                     template

Exit codes: 0 made, 1 refused or failed, 2 wrong usage, 3 --from cannot be read.
)"_s;

// The MOD node --mod names: by its text first, then by its directory; 0 when none.
int modNode(const ModTree &tree, const QString &mod)
{
    // Two full passes, so a text match wins over a directory match even when it stands later in
    // the tree. With one MOD in directory "osp" and a later one called "osp", the later one is
    // found. The comparison regards case.
    for (const bool byText : {true, false}) {
        for (const int number : tree.roots()) {
            if ((byText ? tree.node(number).text : tree.node(number).tag) == mod)
                return number;
        }
    }
    return 0;
}

int makeNew(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption mod(u"mod"_s, QString(), u"DIR"_s, u"baseq3"_s);
    const QCommandLineOption from(u"from"_s, QString(), u"DOCUMENT"_s);
    parser.addOptions({mod, from});
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 1)
        return Cli::usageError(run.err, u"new takes one NAME (in quotes when it has blanks)"_s);
    const QString name = operands.first();
    // Trimming serves this test alone; blanks around a name are kept when it is stored.
    if (name.trimmed().isEmpty())
        return Cli::usageError(run.err, u"the name of a setup cannot be empty"_s);
    if (!ModTree::isStorableText(name)) {
        run.err << "fragkit-cli: " << DocumentTexts::kUnstorableText << Qt::endl;
        return Cli::kFailed;
    }
    const QString directory = parser.value(mod);
    // Checked before it is known whether it names a MOD of the tree, because a value that matches
    // none becomes the directory of a new MOD.
    if (directory.isEmpty() || !isUsableFileName(directory) || !ModTree::isStorableText(directory))
        return Cli::usageError(run.err, u"--mod needs the name of a MOD or a folder of the game folder"_s);
    QString source;
    if (parser.isSet(from)) {
        if (const int code = Cli::resolveDocument(run, parser.value(from), source); code != Cli::kOk)
            return code;
        // A source that is no document is turned away here, before addSetup opens the program
        // folder or makes anything.
        if (const auto problem = NotADocument(source)) {
            run.err << "fragkit-cli: " << source << ' ' << *problem << Qt::endl;
            return Cli::kUnreadable;
        }
    }

    QString made;
    // The lambda refers to source by reference, which holds because addSetup calls it before
    // returning. An empty source stands for the template.
    const int code = Cli::addSetup(
        run, name, directory, made, [&](const QString &programFolder, const QString &dataFolder) {
            return source.isEmpty() ? CreateConfigDocument(QDir(programFolder)
                                                               .filePath(DocumentTexts::kConfigsFolder +
                                                                         u'/' + DocumentTexts::kTemplateName),
                                                           dataFolder)
                                    : ImportConfigDocument(source, dataFolder);
        });
    // Standard output carries nothing but the path, so a script can take it as it is.
    if (code == Cli::kOk)
        run.out << made << Qt::endl;
    return code;
}

} // namespace

namespace Cli {

// Adds a setup made by the given function to the tree, under an existing MOD or a new one. The
// result is kOk or kFailed; path is meaningful with kOk alone, as it is already set when writing
// the tree can still fail.
int addSetup(Run &run, const QString &name, const QString &mod, QString &path,
             const std::function<NewDocumentResult(const QString &, const QString &)> &make)
{
    const QString programFolder = run.openProgramFolder();
    if (programFolder.isEmpty())
        return kFailed;
    const QDir folder(programFolder);
    const QString menuFile = folder.filePath(DocumentTexts::kMenuFile);
    const ModTreeReadResult read = ReadModTree(menuFile);
    if (!read.tree) {
        // Without a tree there is either an error of the system or a text about the damage; the
        // first goes before the second.
        run.err
            << "fragkit-cli: "
            << (read.system_error ? read.system_error->generalErrorText() : read.damaged_message).simplified()
            << Qt::endl;
        return kFailed;
    }
    ModTree tree = *read.tree;
    int parent = modNode(tree, mod);
    if (parent != 0) {
        // A name has to be unique within its MOD, not in the whole tree, and "Duel" and "duel"
        // count as two names.
        for (const int child : tree.children(parent)) {
            if (tree.node(child).text == name) {
                run.err << "fragkit-cli: the MOD " << tree.node(parent).text
                        << " already has a setup called \"" << name
                        << "\": " << documentPath(programFolder, tree.node(child).tag) << "; nothing was made"
                        << Qt::endl;
                return kFailed;
            }
        }
    } else {
        // As Add MOD makes one: a name and a directory; the directory serves as both.
        parent = tree.addMod(mod, mod);
    }

    const QString dataFolder = folder.filePath(DocumentTexts::kDataFolder);
    QDir().mkpath(dataFolder);
    // From here on a file exists, so the later failure has to remove it. A failure of make itself
    // leaves the menu file as it was, and a MOD added above is dropped with the tree in memory.
    const NewDocumentResult made = make(programFolder, dataFolder);
    if (!made.ok) {
        run.err << "fragkit-cli: "
                << (made.system_error ? made.system_error->generalErrorText() : made.last_error_message)
                       .simplified()
                << "; nothing was made" << Qt::endl;
        return kFailed;
    }
    path = QDir(dataFolder).filePath(made.file_name);
    // The node stores the bare file name, not the path; documentPath builds the path from it when
    // needed.
    tree.addDocument(parent, name, made.file_name);
    ErrorInfo error;
    if (!WriteModTree(tree, menuFile, &error)) {
        // A document no node names would only be found by hand.
        QFile::remove(path);
        run.err << "fragkit-cli: " << error.generalErrorText().simplified() << "; nothing was made"
                << Qt::endl;
        return kFailed;
    }
    return kOk;
}

} // namespace Cli

Cli::Command newCommand()
{
    return {u"new"_s, u"make a new setup from the template or a copy of another"_s, makeNew};
}
