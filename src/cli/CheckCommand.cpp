// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "check/ConfigCheck.h"
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "maps/MapScanner.h"

using namespace Qt::StringLiterals;

namespace {

const QString kHelp = uR"(Usage: fragkit-cli check DOCUMENT [--mod DIR] [--game DIR]

Looks the document over as Run, Check Config does, against the last scans of maps
and bots and the cvar catalogue of the program folder, and prints one line per
finding:
  DOCUMENT:TAB:ROW: error|warning: message
ROW 0 stands for the tab as a whole.

Options:
  --mod DIR    the MOD directory the server plays in (default: baseq3)
  --game DIR   the game folder, where the MOD directory should be (default: the
               program folder's Quake3Path setting)

Exit codes: 0 nothing found, 1 warnings only, 2 errors (or a wrong command line),
3 the document cannot be read.
)"_s;

// Reads the document first and prepares the program folder after it, so an unreadable document
// ends the command before the folder is touched.
int check(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption mod(u"mod"_s, QString(), u"DIR"_s, u"baseq3"_s);
    const QCommandLineOption game(u"game"_s, QString(), u"DIR"_s);
    parser.addOptions({mod, game});
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() > 1)
        return Cli::usageError(run.err, u"only one document can be checked at a time"_s);
    if (operands.isEmpty())
        return Cli::usageError(run.err, u"check needs a DOCUMENT"_s);
    const QString path = operands.first();
    ConfigDocument document;
    // The same code for each way the loading can fail, a setup name that fits several documents
    // included.
    if (!Cli::loadDocument(run, path, document))
        return 3;
    // Makes the folder ready as well as naming it; an empty result means there is none to read
    // from, and the reason has already been printed.
    const QString programFolder = run.openProgramFolder();
    if (programFolder.isEmpty())
        return Cli::kFailed;
    CheckInput input;
    input.document = &document;
    input.programFolder = programFolder;
    input.modDir = parser.value(mod);
    // May come back empty, and then ConfigCheck leaves out the MOD directory and the archives.
    input.gameFolder = Cli::gameFolder(parser.value(game), programFolder);
    bool builtIn = false;
    // Points to a local variable, which has to outlive the call of ConfigCheck.
    input.usedBuiltInCatalogue = &builtIn;
    const QList<CheckFinding> findings = ConfigCheck(input);
    // Goes to the error stream, so the output holds nothing but lines of findings for a script to
    // read.
    if (builtIn)
        run.err << "fragkit-cli: " << programFolder
                << " has no Cvars.dat: the cvar names were checked against "
                << "the catalogue Fragkit carries" << Qt::endl;
    // Each line starts with the document as it was typed, even if that was a setup's name and not
    // a path.
    for (const CheckFinding &finding : findings)
        run.out << findingLine(path, finding) << Qt::endl;
    return checkExitCode(findings);
}

} // namespace

Cli::Command checkCommand()
{
    return {u"check"_s, u"look a document over for mistakes before it runs"_s, check};
}
