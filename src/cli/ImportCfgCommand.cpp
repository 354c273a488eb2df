// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/ServerCfgImport.h"
#include "platform/FileLock.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Reads a server config into a document in memory and only then decides where that document goes.
// importCfg has three ways out: a path is written as it is given, the one setup of that name has
// its document replaced, and a name the tree lacks becomes a new setup through addSetup. What
// could not be placed is reported before the target is looked at, so the list appears even when
// the target is then refused.
const QString kHelp = uR"(Usage: fragkit-cli import-cfg FILE.cfg --out DOCUMENT [--mod DIR]

Brings an existing server config into a setup: its set, seta, sets and setu
lines become cvar rows (in the section the template gives each cvar, else
Server), a rotation of "set dN \"map X ; set nextmap vstr dM\"" variables (or a
plain "map X") the map rotation with its gametypes and limits, its addbot lines
bot rows. "exec" of another file of the same folder is followed. Commands are
read as the game reads them (";" between commands, "//" and "/* */" comments).

What cannot be placed (key bindings, vstr variables that are no map rotation,
other commands) is listed on standard error with its file and line, and kept in
the Info section switched off ("//"), so nothing is lost.

DOCUMENT is the path of a document file to write, the name of a setup of the
tree whose document is replaced, or the name of a new setup, made under the
MOD of --mod (a MOD's name or directory; default baseq3). The path of the
document is printed.

Exit codes: 0 brought in (with or without leftovers), 1 failed, 2 wrong usage.
)"_s;

int importCfg(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption out(u"out"_s, QString(), u"DOCUMENT"_s);
    const QCommandLineOption mod(u"mod"_s, QString(), u"DIR"_s, u"baseq3"_s);
    parser.addOptions({out, mod});
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    // An --out with an empty value counts as missing, since an empty target could be neither a
    // path nor a name.
    if (operands.size() != 1 || parser.value(out).isEmpty())
        return Cli::usageError(run.err, u"import-cfg takes FILE.cfg and --out DOCUMENT"_s);
    const QString target = parser.value(out);

    ConfigDocument templateDocument;
    // The template has to be loaded before the read, which takes the section of each cvar from it.
    Cli::loadTemplate(run, templateDocument);
    ConfigDocument document;
    const ServerCfgImport::Result read = ServerCfgImport::read(operands[0], templateDocument, document);
    if (!read.ok) {
        run.err << "fragkit-cli: " << read.error << "; nothing was written" << Qt::endl;
        return Cli::kFailed;
    }
    // These texts come from the config file, so they pass through printable to keep control
    // characters from the terminal.
    for (const ServerCfgImport::Leftover &left : read.leftovers)
        run.err << Cli::printable(left.file) << ':' << left.line
                << ": kept switched off in Info: " << Cli::printable(left.text) << " ("
                << Cli::printable(left.reason) << ')' << Qt::endl;

    QString path = target;
    // A path is not searched for in the tree, so named stays empty for it, and the tests below
    // must ask isPath again to tell a path from an unknown name. With "arena" as target and no
    // file called that, one match is replaced, two are refused, and none makes a new setup;
    // "./arena" is a path in each case.
    const QStringList named = Cli::isPath(target) ? QStringList() : Cli::setupsNamed(run, target);
    if (named.size() > 1)
        return Cli::resolveDocument(run, target, path); // says which setups have the name
    if (!Cli::isPath(target) && named.isEmpty()) {
        const int code = Cli::addSetup(
            run, target, parser.value(mod), path, [&](const QString &, const QString &dataFolder) {
                NewDocumentResult made;
                const auto name = MakeDocumentFileName(dataFolder, made.last_error_message);
                if (!name ||
                    !SaveConfigDocument(document, QDir(dataFolder).filePath(*name), made.last_error_message))
                    return made;
                made.ok = true;
                made.file_name = *name;
                return made;
            });
        if (code == Cli::kOk)
            run.out << path << Qt::endl;
        return code;
    }
    if (!named.isEmpty())
        path = named.first();
    // The lock is held until the function returns and so covers the save below; released earlier,
    // it would let the window take the document between the check and the write.
    std::unique_ptr<FileLock> windowKept;
    if (Cli::heldByTheWindow(run, path, &windowKept))
        return Cli::kFailed;
    QString last_error_message;
    if (!SaveConfigDocument(document, path, last_error_message)) {
        // The message may span several lines; simplified() folds it into one.
        run.err << "fragkit-cli: " << last_error_message.simplified() << "; nothing was written" << Qt::endl;
        return Cli::kFailed;
    }
    run.out << path << Qt::endl;
    return Cli::kOk;
}

} // namespace

Cli::Command importCfgCommand()
{
    return {u"import-cfg"_s, u"bring an existing server config into a setup"_s, importCfg};
}
