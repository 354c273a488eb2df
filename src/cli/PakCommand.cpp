// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ModTree.h"
#include "maps/MapCatalogue.h"
#include "maps/MapPack.h"
#include "platform/GameFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>

using namespace Qt::StringLiterals;

namespace {

// Inspects map packs and moves them into or out of a MOD folder of the game. MapPack::inspect
// builds a report from the archive alone, and MapPack::compare adds what the game folder has to
// say about it; the report is then printed, turned into JSON or used to refuse an installation.
// "install" and "remove" change the folder first and then run the maps scan, so that the catalogue
// follows the archives. If that scan fails, the change to the folder stays.
const QString kHelp = uR"(Usage: fragkit-cli pak inspect FILE.pk3 [--game DIR] [--mod DIR] [--json]
       fragkit-cli pak install FILE.pk3 [--game DIR] [--mod DIR] [--replace] [--accept-warnings]
       fragkit-cli pak list [--game DIR] [--mod DIR]
       fragkit-cli pak remove NAME [--game DIR] [--mod DIR]

Map packs (.pk3 archives) looked at before they go into the game, and put in
or taken out in one step.

"inspect" tells what a pack brings, read with the scan's reader and its checks
(nothing is extracted or written): its maps (long name, gametypes, levelshot),
its bots and its members by kind; and, against the game folder, the files of
the game's archives it would override or be overridden by, and the maps the
game has already. Findings are errors (a link or other special member, an
encrypted member, a zip bomb, a name that is no plain path, a name that would
break the server's console) or warnings (game code, a file of the game's own
archives overridden, a map the game has, a map without an arena entry or a
levelshot). Exit 0 clean, 1 warnings, 2 errors.

"install" refuses a pack with errors, and one with warnings unless
--accept-warnings; copies it into the MOD folder under its name in lower case
(a file of that name is replaced only with --replace), scans the maps and
prints the maps that are new. "list" prints the archives of a MOD folder in the
order the game loads them, with what each brings. "remove" moves an archive
into the folder "disabled" beside it (nothing is deleted) and scans the maps.

Options:
  --game DIR          the game folder (default: the program folder's Quake3Path)
  --mod DIR           the MOD folder of the game folder (default: baseq3)
  --json              inspect: one JSON object
  --replace           install: replace a pack of the same name
  --accept-warnings   install: install a pack with warnings

Exit codes: inspect as said; install 0 installed, 1 refused for warnings or
failed, 2 refused for errors or wrong usage; list and remove 0 done, 1 failed,
2 wrong usage.
)"_s;

// The words go into both the printed report and the JSON, so changing one changes what scripts
// read.
QString severityWord(MapPack::Severity severity)
{
    switch (severity) {
    case MapPack::Severity::Error:
        return u"error"_s;
    case MapPack::Severity::Warning:
        return u"warning"_s;
    case MapPack::Severity::Note:
        break;
    }
    return u"note"_s;
}

// Prints the report for people: sections without content are left out, and members are given as
// counts by kind. Names of bot files and texts of findings come out of the archive, so they pass
// through Cli::printable before they reach the terminal.
void printReport(Cli::Run &run, const MapPack::Report &report)
{
    run.out << report.file << ": " << report.maps.size() << " map(s), " << report.bots.size()
            << " bot file(s)" << Qt::endl;
    if (!report.maps.isEmpty()) {
        run.out << "Maps:" << Qt::endl;
        QList<QStringList> rows;
        for (const MapPack::Map &map : report.maps)
            rows.append({map.name, map.longName.isEmpty() ? u"-"_s : u'"' + map.longName + u'"',
                         map.types.isEmpty() ? u"no gametype"_s : map.types.join(u' '),
                         map.levelshot ? u"levelshot"_s : u"no levelshot"_s});
        Cli::printTable(run.out, rows, u"  "_s);
    }
    if (!report.bots.isEmpty()) {
        run.out << "Bots:" << Qt::endl;
        for (const MapPack::BotFile &bots : report.bots)
            run.out << "  " << Cli::printable(bots.member) << ": " << Cli::printable(bots.names.join(u", "_s))
                    << Qt::endl;
    }
    if (!report.kinds.isEmpty()) {
        run.out << "Members:" << Qt::endl;
        QList<QStringList> rows;
        // Walking kindNames, and not the report's own container, fixes the order of the rows.
        // value() gives an empty list for a kind the pack lacks, and that row is skipped.
        for (const QString &kind : MapPack::kindNames()) {
            if (const QStringList members = report.kinds.value(kind); !members.isEmpty())
                rows.append({kind, QString::number(members.size())});
        }
        Cli::printTable(run.out, rows, u"  "_s);
    }
    for (const MapPack::Finding &finding : report.findings)
        run.out << report.file << ": " << severityWord(finding.severity) << ": "
                << Cli::printable(finding.message) << Qt::endl;
}

// Builds the JSON form, which tells more than the text: members are listed by name, the arena flag
// is there, and empty lists stay as empty arrays, so the keys are the same for each pack. Names go
// in unchanged, since the JSON writer escapes control characters itself.
QJsonObject reportJson(const MapPack::Report &report)
{
    QJsonArray maps;
    for (const MapPack::Map &map : report.maps)
        maps.append(QJsonObject{{u"name"_s, map.name},
                                {u"longname"_s, map.longName},
                                {u"gametypes"_s, QJsonArray::fromStringList(map.types)},
                                {u"arena"_s, map.arena},
                                {u"levelshot"_s, map.levelshot}});
    QJsonArray bots;
    for (const MapPack::BotFile &file : report.bots)
        bots.append(
            QJsonObject{{u"file"_s, file.member}, {u"names"_s, QJsonArray::fromStringList(file.names)}});
    QJsonObject kinds;
    for (auto it = report.kinds.cbegin(); it != report.kinds.cend(); ++it)
        kinds.insert(it.key(), QJsonArray::fromStringList(*it));
    QJsonArray findings;
    for (const MapPack::Finding &finding : report.findings)
        findings.append(
            QJsonObject{{u"severity"_s, severityWord(finding.severity)}, {u"message"_s, finding.message}});
    // "exit" repeats the code the process ends with for "inspect", so a reader of the JSON alone
    // knows the verdict.
    return {{u"file"_s, report.file}, {u"maps"_s, maps},         {u"bots"_s, bots},
            {u"members"_s, kinds},    {u"findings"_s, findings}, {u"exit"_s, report.exitCode()}};
}

// The game folder and the MOD folder in it; empty after saying why.
QString modFolder(Cli::Run &run, const QString &given, const QString &mod, QString &game)
{
    // game is a second result: callers need it for the comparison, the scan and relative paths. It
    // is set even when the function fails, so the returned folder is what tells success.
    game = Cli::gameFolder(given, run.programFolder());
    if (game.isEmpty() || !QFileInfo(game).isDir()) {
        run.err << "fragkit-cli: no game folder: give --game DIR, or set it with \"fragkit-cli setting "
                   "Quake3Path DIR\""
                << Qt::endl;
        return {};
    }
    // The name is checked before it is joined to the path, so that it stays one folder inside the
    // game folder. The backslash is tested apart, being an ordinary character in Linux file names.
    if (!isUsableFileName(mod) || mod.contains(u'\\')) {
        run.err << "fragkit-cli: --mod names a folder of the game folder, not " << mod << Qt::endl;
        return {};
    }
    // The two are joined without a separator, so the game path has to end with one.
    const QString folder = game + mod;
    if (!QFileInfo(folder).isDir()) {
        run.err << "fragkit-cli: the game folder has no MOD folder " << mod << Qt::endl;
        return {};
    }
    return folder;
}

QSet<QString> scannedMaps(const QString &programFolder)
{
    QSet<QString> names;
    const MapCatalogue::Choices choices = MapCatalogue::readChoices(programFolder);
    // Names are put in lower case and the set compares exactly, so a lookup has to use lower case
    // too.
    for (const MapCatalogue::MapChoice &choice : choices.lists[MapCatalogue::ALL_Maps])
        names.insert(choice.map_name.toLower());
    return names;
}

int pak(Cli::Run &run)
{
    const QString action = run.arguments.value(0);
    QCommandLineParser parser;
    const QCommandLineOption game(u"game"_s, QString(), u"DIR"_s);
    const QCommandLineOption mod(u"mod"_s, QString(), u"DIR"_s, u"baseq3"_s);
    const QCommandLineOption json(u"json"_s);
    const QCommandLineOption replace(u"replace"_s);
    const QCommandLineOption accept(u"accept-warnings"_s);
    parser.addOptions({game, mod, json, replace, accept});
    Cli::Run sub{run.arguments.mid(1), run.commandLine, run.out, run.err, run.context};
    const bool known = QStringList{u"inspect"_s, u"install"_s, u"list"_s, u"remove"_s}.contains(action);
    // An unknown or missing action leaves the argument list whole, so "pak --help" prints the
    // help. A known action is cut off first and does not count as an operand.
    if (const auto done = Cli::parse(known ? sub : run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    // "list" takes no operand and the other three take exactly one, so operands[0] below is sure
    // to exist for them.
    const bool needsOne = action != u"list"_s;
    if (!known || operands.size() != (needsOne ? 1 : 0))
        return Cli::usageError(run.err,
                               u"pak takes inspect FILE.pk3, install FILE.pk3, list or remove NAME"_s);

    if (action == u"inspect"_s || action == u"install"_s) {
        const QString file = operands[0];
        MapPack::Report report = MapPack::inspect(file);
        QString gameDir;
        // "inspect" does without the comparison when --game is absent and no game folder is set;
        // it then reports on the archive alone. With --game given, a wrong folder is an error.
        // "install" needs the folder in any case, since its target comes from there.
        const bool againstGame = !(action == u"inspect"_s && !parser.isSet(game) &&
                                   Cli::gameFolder({}, run.programFolder()).isEmpty());
        QString target;
        if (againstGame) {
            const QString folder = modFolder(run, parser.value(game), parser.value(mod), gameDir);
            if (folder.isEmpty())
                return Cli::kFailed;
            // The name under which the pack would be installed: "/tmp/MyMap.PK3" becomes
            // "mymap.pk3" in the MOD folder. compare gets this name and not the given one, because
            // the order in which archives load, and so which file overrides which, goes by name.
            target = QDir(folder).filePath(QFileInfo(file).fileName().toLower());
            MapPack::compare(report, gameDir, parser.value(mod), QFileInfo(target).fileName());
        }
        if (action == u"inspect"_s) {
            if (parser.isSet(json))
                run.out << QJsonDocument(reportJson(report)).toJson(QJsonDocument::Indented);
            else
                printReport(run, report);
            return report.exitCode();
        }
        printReport(run, report);
        // Errors are tested before warnings, so --accept-warnings cannot let a pack with errors
        // through.
        if (report.has(MapPack::Severity::Error)) {
            run.err << "fragkit-cli: " << report.file << " is not installed: it has errors" << Qt::endl;
            return 2;
        }
        if (report.has(MapPack::Severity::Warning) && !parser.isSet(accept)) {
            run.err << "fragkit-cli: " << report.file
                    << " is not installed: it has warnings; --accept-warnings installs it anyway" << Qt::endl;
            return Cli::kFailed;
        }
        // Opened before the copy: when the program folder is not available the scan could not
        // follow, and the game folder is left as it was.
        const QString programFolder = run.openProgramFolder();
        if (programFolder.isEmpty())
            return Cli::kFailed;
        QString reason;
        if (!GameFolder::installFile(file, target, parser.isSet(replace), &reason)) {
            // The hint about --replace is added only when a file is at the target and the option
            // was not given; other failures show the reason alone.
            run.err << "fragkit-cli: " << report.file << " is not installed: " << reason
                    << (QFileInfo::exists(target) && !parser.isSet(replace) ? "; --replace replaces it" : "")
                    << Qt::endl;
            return Cli::kFailed;
        }
        run.out << "installed " << target << Qt::endl;
        // The pack is already in place at this point, so a failed scan returns its own code after
        // "installed" was printed.
        if (const int code = Cli::runScan(run, gameDir, programFolder, MapScanner::Kind::Maps);
            code != Cli::kOk)
            return code;
        // The pack's maps that the game had nowhere else, as the scan now knows them.
        const QSet<QString> scanned = scannedMaps(programFolder);
        const QSet<QString> gameHas(report.mapsTheGameHas.cbegin(), report.mapsTheGameHas.cend());
        for (const MapPack::Map &map : report.maps) {
            // Both conditions count: a map the game had before is not new, and one the scan did
            // not list is not announced. A pack with maps a, b and c, where the game had a and the
            // scan lists a and b, prints just b.
            if (!gameHas.contains(map.name) && scanned.contains(map.name))
                run.out << "new map: " << map.name << Qt::endl;
        }
        return Cli::kOk;
    }

    QString gameDir;
    // "list" and "remove" work on an existing MOD folder, so here a missing game folder is an
    // error for both.
    const QString folder = modFolder(run, parser.value(game), parser.value(mod), gameDir);
    if (folder.isEmpty())
        return Cli::kFailed;
    if (action == u"list"_s) {
        for (const QString &archive : MapPack::loadOrder(gameDir, parser.value(mod))) {
            // Each archive is opened and inspected afresh, so the listing shows the folder as it
            // is now and not as the last scan saw it.
            const MapPack::Report report = MapPack::inspect(archive);
            QStringList maps;
            for (const MapPack::Map &map : report.maps)
                maps.append(map.name);
            QStringList bots;
            for (const MapPack::BotFile &file : report.bots)
                bots += file.names;
            // Paths are shown relative to the game folder, as "baseq3/pak0.pk3". Errors in an
            // archive are marked on its line but do not change the exit code of the listing.
            run.out << Cli::printable(QDir(gameDir).relativeFilePath(archive)) << ": "
                    << (maps.isEmpty() ? u"no maps"_s : u"maps "_s + Cli::printable(maps.join(u", "_s)))
                    << (bots.isEmpty() ? QString() : u"; bots "_s + Cli::printable(bots.join(u", "_s)))
                    << (report.kinds.contains(u"game code"_s) ? "; game code" : "")
                    << (report.has(MapPack::Severity::Error) ? "; errors (pak inspect tells)" : "")
                    << Qt::endl;
        }
        return Cli::kOk;
    }

    // remove: into "disabled" beside it, never deleted, never over another.
    const QString name = operands[0];
    // A plain file name is required before the path is built, so the move starts from the MOD
    // folder itself. The ending is compared without regard to case, as an archive put there by
    // hand may be called "MAP.PK3".
    if (!isUsableFileName(name) || !name.endsWith(u".pk3"_s, Qt::CaseInsensitive)) {
        run.err << "fragkit-cli: " << name << " is no .pk3 file of the MOD folder" << Qt::endl;
        return Cli::kFailed;
    }
    const QString from = QDir(folder).filePath(name);
    if (!QFileInfo(from).isFile()) {
        run.err << "fragkit-cli: " << QDir(gameDir).relativeFilePath(from) << " is not there" << Qt::endl;
        return Cli::kFailed;
    }
    const QString disabled = QDir(folder).filePath(u"disabled"_s);
    // mkpath also succeeds when the folder is there already, even through a symbolic link. The
    // second test refuses such a link, which would carry the archive to some other place.
    if (!QDir().mkpath(disabled) || QFileInfo(disabled).isSymLink()) {
        run.err << "fragkit-cli: " << disabled << " cannot be made" << Qt::endl;
        return Cli::kFailed;
    }
    const QString to = QDir(disabled).filePath(name);
    // RENAME_NOREPLACE makes the kernel refuse when the name is taken in "disabled", in the same
    // step as the move. A test for existence beforehand would leave a gap in which another file
    // could appear and be overwritten.
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                    QFile::encodeName(to).constData(), RENAME_NOREPLACE) != 0) {
        run.err << "fragkit-cli: " << name << " cannot be moved to " << to << ": "
                << QString::fromLocal8Bit(std::strerror(errno)) << Qt::endl;
        return Cli::kFailed;
    }
    run.out << "moved to " << to << Qt::endl;
    // The archive has been moved by now. A failure here or in the scan gives a failing exit code,
    // but the archive stays in "disabled" and the catalogue may still name its maps until the next
    // scan.
    const QString programFolder = run.openProgramFolder();
    if (programFolder.isEmpty())
        return Cli::kFailed;
    return Cli::runScan(run, gameDir, programFolder, MapScanner::Kind::Maps);
}

} // namespace

Cli::Command pakCommand()
{
    return {u"pak"_s, u"inspect a map pack, install it, list or remove the packs of a MOD"_s, pak};
}
