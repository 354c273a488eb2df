// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "maps/MapScanner.h"
#include "maps/MapsTexts.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Checks the scan command line, then lets a MapScanner read the game's archives and reports the
// outcome. The work is split in two: scan() settles the kind, the game folder and the program
// folder, and Cli::runScan() does the scan with these given, so it can be called without a command
// line to parse. Results go to standard output only on success; progress, notices and problems go
// to standard error.
const QString kHelp = uR"(Usage: fragkit-cli scan maps|bots [--game DIR]

Reads the .pk3 archives of every folder of the game folder and writes
"Maplist.dat" and the folders "levelshots" and "scripts" (maps), or "BotList.dat"
and the folders "scripts", "botnames" and "portraits" (bots), into the program
folder.

The archives are read in this process, on every core, and only the members
wanted are read: links, encrypted members, names that are no plain text and
members larger than such a file can be (16 MiB for a picture, 1 MiB for a
script) never are. An archive whose wanted members would take more than 100
times its own size, or a scan that would write more than its budget (2 GiB, or
ScanBudget=N megabytes in the [Fragkit] section of Fragkit.ini), is damaged.
When two archives bring the same file, the later one in the game's order stands.
The new results replace the
old ones only when the whole scan succeeded: a damaged archive, a folder that
cannot be read or a failed write changes nothing, and each is named on standard
error. A result that holds the same bytes as before is kept as it is, not
written again; a scan that finds nothing new changes no file at all.

Options:
  --game DIR   the game folder (default: the program folder's Quake3Path setting)

Exit codes: 0 "Search compleet", 1 a damaged or unreadable archive, no archive at
all or a failed write (nothing changed), 2 usage.
)"_s;

int scan(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption gameOption(u"game"_s, QString(), u"DIR"_s);
    parser.addOption(gameOption);
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() > 1)
        return Cli::usageError(run.err, u"scan takes one of maps or bots"_s);
    // value(0) gives an empty string when no operand was given, which then fails the check below
    // like any other unknown word.
    const QString kind = operands.value(0);
    if (kind != u"maps"_s && kind != u"bots"_s)
        return Cli::usageError(run.err, u"scan needs maps or bots"_s);
    const QString game = Cli::gameFolder(parser.value(gameOption), run.programFolder());
    // The game folder is checked before the program folder is opened, so a wrong --game ends the
    // command before that step.
    if (game.isEmpty() || !QFileInfo(game).isDir()) {
        run.err << "fragkit-cli: no game folder: give --game DIR, or set Quake3Path in the program folder"
                << Qt::endl;
        return Cli::kFailed;
    }
    const QString programFolder = run.openProgramFolder();
    // No message is added here; the command just ends with the failure code.
    if (programFolder.isEmpty())
        return Cli::kFailed;
    return Cli::runScan(run, game, programFolder,
                        kind == u"maps"_s ? MapScanner::Kind::Maps : MapScanner::Kind::Bots);
}

} // namespace

namespace Cli {

// Expects both folders to be settled by the caller. Notices and damaged archives are listed
// whatever the status, so a successful scan can still print lines on standard error.
int runScan(Run &run, const QString &game, const QString &programFolder, MapScanner::Kind kind)
{
    MapScanner scanner(game, programFolder);
    // The budget is read from the settings of the program folder being written to, and must be set
    // before run().
    scanner.readScanBudget(SettingsStore(QDir(programFolder).filePath(ProgramFolder::kSettingsFile)));
    // Progress goes to a terminal only; a log or a pipe gets the messages alone.
    const bool terminal = isatty(fileno(stderr));
    QTextStream &err = run.err;
    if (terminal) {
        QObject::connect(&scanner, &MapScanner::progress, [&err](const QString &folder, int done, int total) {
            // The carriage return goes back to the start of the line and the escape sequence
            // clears what is left of it, so a shorter folder name leaves no tail of a longer one.
            err << '\r' << MapsTexts::scanningFolder(folder, done, total) << "\x1b[K";
            err.flush();
        });
    }
    const MapScanner::Outcome outcome = scanner.run(kind);
    // Wipes the last progress line, so that the first message does not start behind it.
    if (terminal)
        err << "\r\x1b[K";
    for (const QString &notice : outcome.notices)
        err << "fragkit-cli: " << printable(notice) << Qt::endl;
    for (const MapScanner::Damage &damage : outcome.damaged)
        err << "fragkit-cli: " << printable(damage.archive) << ": " << printable(damage.reason) << Qt::endl;
    if (outcome.systemError)
        err << "fragkit-cli: "
            << MapsTexts::cannotWriteIn(outcome.systemError->component, outcome.systemError->description)
            << Qt::endl;
    // Any status other than Complete gives the failure code, with the closing message on standard
    // error, which keeps standard output empty for scripts.
    if (outcome.status == MapScanner::Outcome::Status::Complete) {
        run.out << outcome.message << Qt::endl;
        return kOk;
    }
    err << outcome.message << Qt::endl;
    return kFailed;
}

} // namespace Cli

Cli::Command scanCommand()
{
    return {u"scan"_s, u"read the game's .pk3 archives for maps or bots, as Option, Scan does"_s, scan};
}
