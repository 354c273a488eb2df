// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FragkitCli.h"

#include "check/ConfigCheck.h"
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/DocumentTexts.h"
#include "launch/ServerWatch.h"
#include "launch/WriteServerConfig.h"
#include "maps/MapCatalogue.h"
#include "maps/MapScanner.h"
#include "maps/MapsTexts.h"
#include "platform/BuildInfo.h"
#include "platform/ChildProcess.h"
#include "platform/GameFolder.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeFile.h"
#include "platform/Services.h"
#include "platform/SettingsStore.h"
#include "remote/Rcon.h"
#include "remote/RemoteTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QUdpSocket>

#include <algorithm>
#include <optional>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const QString kMainHelp = uR"(Usage: fragkit-cli [--home DIR] COMMAND [OPTIONS]

Fragkit without windows, for headless servers.

Commands:
  generate   write the server config of a document and print the game's arguments
  import     convert a document of an older version to the current one
  scan       read the game's .pk3 archives for maps or bots, as Option, Scan does
  levelshot  write the levelshot of a scanned map as a PNG picture
  rcon       send a remote-control command to a running server
  check      look a document over for mistakes before it runs
  launch     start the server of a document and wait until it answers

Options:
  --home DIR   the program folder (default: $FRAGKIT_HOME, a portable install
               beside the program, or the user's data folder)
  --help       show this help; "fragkit-cli COMMAND --help" shows a command's help
  --version    show the version
)"_s;

const QString kGenerateHelp =
    uR"(Usage: fragkit-cli generate DOCUMENT [--mod DIR] [--letter L] [--exec NAME]...
                           [--with-command-line] [--out DIR]

Writes "Fragkit.cfg" (and "pbsv.cfg" when the command line switches PunkBuster on)
into DIR and prints the game's arguments followed by "+exec Fragkit.cfg".

Options:
  --mod DIR             the MOD directory the server plays in (default: baseq3)
  --letter L            the letter of the map-rotation variables (default: the
                        program folder's setting, "d" when unset; may be empty)
  --exec NAME           an extra cfg file for the config to run; may be repeated
  --with-command-line   also write the command line into the config as a comment
  --out DIR             the folder to write into (default: the current folder)
)"_s;

const QString kImportHelp = uR"(Usage: fragkit-cli import FILE --out FILE

Converts a document of version 4, 5 or 6 into a version 6 document and prints the
message the document carries, if any.
)"_s;

const QString kScanHelp = uR"(Usage: fragkit-cli scan maps|bots [--game DIR]

Runs Info-ZIP unzip over the .pk3 archives of every folder of the game folder and
writes "Maplist.dat" and the folders "levelshots" and "scripts" (maps), or
"BotList.dat" and "scripts" (bots), into the program folder.

Options:
  --game DIR   the game folder (default: the program folder's Quake3Path setting)

Archives are read one at a time, each into a folder of its own; links, members
larger than such a file can be (16 MiB for a picture, 1 MiB for a script) and
encrypted members are never extracted. The new results replace the old ones only
when the whole scan succeeded: a damaged archive, a folder that cannot be read or
a failed write changes nothing, and each is named on standard error.

Exit codes: 0 "Search compleet", 1 a damaged or unreadable archive, no archive at
all, a failed write or unzip missing (nothing changed), 2 usage.
)"_s;

const QString kLevelshotHelp = uR"(Usage: fragkit-cli levelshot MAP --out FILE.png

Writes the levelshot the map editor shows for MAP (from the last maps scan) as a
PNG picture. Exits 1 when MAP has no levelshot that can be read.
)"_s;

const QString kRconHelp =
    uR"(Usage: fragkit-cli rcon [--server HOST[:PORT]] (--status | --info | COMMAND...) [--wait MS]

Sends one remote-control command to a running server and prints the replies
that arrive until none has come for MS milliseconds (default 1000).

The password comes from the environment variable FRAGKIT_RCON_PASSWORD, else from
the desktop's credential store, where the remote console keeps it; it is never
given on the command line, where every user of the machine could read it.
The server defaults to the remote console's remembered Server_IP and Server_Port.

Exit codes: 0 a reply came, 3 the reply was "Bad rconpassword.", 2 no reply
(or a wrong command line).
)"_s;

const QString kLaunchHelp =
    uR"(Usage: fragkit-cli launch DOCUMENT [--game DIR] [--mod DIR] [--program FILE] [--wait SECONDS]

Starts a server as Run, Start Quake III Arena does, without windows: writes
"Fragkit.cfg" (and "pbsv.cfg") into the program folder, copies them into the game
folder's baseq3 and pb folders, and starts the program in the game folder with the
document's command line, in a session of its own so that it outlives this command;
its console output goes to "server.log" in the program folder. It then asks the
server for "getinfo" at the document's net_port (on its net_ip, else 127.0.0.1)
until it answers, and prints
  server up: map MAP on port PORT (pid N)

Options:
  --game DIR       the game folder (default: the program folder's Quake3Path setting)
  --mod DIR        the MOD directory the server plays in (default: baseq3)
  --program FILE   the program to start, a path or a name in the game folder
                   (default: Quake3.exe, else the first ioquake3-family program there)
  --wait SECONDS   how long the server has to answer (default 20)

Exit codes: 0 the server answered, 1 it could not be started, ended or did not
answer in time (it is left running then), 2 usage.
)"_s;

const QString kCheckHelp = uR"(Usage: fragkit-cli check DOCUMENT [--mod DIR] [--game DIR]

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

// Takes the value of an option that needs one.
std::optional<QString> takeValue(const QStringList &args, qsizetype &i, QTextStream &err)
{
    if (i + 1 >= args.size()) {
        err << "fragkit-cli: " << args[i] << " needs a value" << Qt::endl;
        return std::nullopt;
    }
    return args[++i];
}

int usageError(QTextStream &err, const QString &text)
{
    err << "fragkit-cli: " << text << Qt::endl << "Try \"fragkit-cli --help\"." << Qt::endl;
    return kUsage;
}

// The words of one command: at most one operand, options with a value (each may
// be given more than once) and plain flags.
struct CommandLine
{
    QString operand;
    QMap<QString, QStringList> values;
    QSet<QString> flags;

    bool has(const QString &option) const { return values.contains(option); }
    QString value(const QString &option, const QString &fallback = {}) const
    {
        return values.contains(option) ? values.value(option).constLast() : fallback;
    }
};

// Reads a command's words. Prints the help for --help and returns 0; says what
// is wrong and returns 2 for a mistake; nothing when the command is to run.
std::optional<int> readCommandLine(const QStringList &args, const QStringList &valueOptions,
                                   const QStringList &flagOptions, const QString &help,
                                   const QString &oneOperand, QTextStream &out, QTextStream &err,
                                   CommandLine &line)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--help"_s || a == u"-h"_s) {
            out << help;
            return kOk;
        }
        if (valueOptions.contains(a)) {
            const auto value = takeValue(args, i, err);
            if (!value)
                return kUsage;
            line.values[a].append(*value);
        } else if (flagOptions.contains(a)) {
            line.flags.insert(a);
        } else if (a.startsWith(u"--"_s)) {
            return usageError(err, u"unknown option "_s + a);
        } else if (line.operand.isEmpty()) {
            line.operand = a;
        } else {
            return usageError(err, oneOperand);
        }
    }
    return std::nullopt;
}

// The generator's failure: a terminal has no window to point at, so the file and the reason are named.
int configFailed(QTextStream &err, const ServerConfigResult &result)
{
    err << result.last_error_message;
    if (result.system_error)
        err << ": " << result.system_error->component << ": " << result.system_error->description;
    err << Qt::endl;
    return kFailed;
}

int generate(const QStringList &args, QTextStream &out, QTextStream &err, const QString &programFolder)
{
    CommandLine line;
    if (const auto done = readCommandLine(args, {u"--mod"_s, u"--letter"_s, u"--exec"_s, u"--out"_s},
                                          {u"--with-command-line"_s}, kGenerateHelp,
                                          u"only one document can be generated at a time"_s, out, err, line))
        return *done;
    const QString documentPath = line.operand;
    const QString mod = line.value(u"--mod"_s, u"baseq3"_s);
    std::optional<QString> letter;
    if (line.has(u"--letter"_s))
        letter = line.value(u"--letter"_s);
    const QStringList execFiles = line.values.value(u"--exec"_s);
    const bool withCommandLine = line.flags.contains(u"--with-command-line"_s);
    const QString outFolder = line.value(u"--out"_s, u"."_s);
    if (documentPath.isEmpty())
        return usageError(err, u"generate needs a DOCUMENT"_s);
    if (letter && letter->size() > 1)
        return usageError(err, u"the rotation letter is one character at most"_s);
    if (!letter) {
        const SettingsStore store(QDir(programFolder).filePath(ProgramFolder::kSettingsFile));
        letter = store.read(SettingsStore::kMainSection, u"CvarString"_s, u"d"_s, 1);
    }

    ConfigDocument document;
    QString last_error_message;
    if (!LoadConfigDocument(document, documentPath, last_error_message)) {
        err << last_error_message << Qt::endl;
        return kFailed;
    }
    ServerConfigInput input;
    input.document = &document;
    input.current_mod_dir = mod;
    input.rotation_letter = *letter;
    input.exec_cfg_files = execFiles;
    input.output_folder = outFolder;
    input.with_command_line_block = withCommandLine;
    const ServerConfigResult result = WriteServerConfig(input);
    if (!result.ok)
        return configFailed(err, result);
    out << result.game_arguments << "+exec " << kServerConfigFile << Qt::endl;
    return kOk;
}

// The game folder of --game, else of the program folder's settings; ends with "/".
QString gameFolderOf(const CommandLine &line, const QString &programFolder)
{
    QString game = line.value(u"--game"_s);
    if (game.isEmpty()) {
        const SettingsStore store(QDir(programFolder).filePath(ProgramFolder::kSettingsFile));
        game = store.read(SettingsStore::kMainSection, u"Quake3Path"_s, QString(), 100);
    }
    if (!game.isEmpty() && !game.endsWith(u'/'))
        game += u'/';
    return game;
}

int launch(const QStringList &args, QTextStream &out, QTextStream &err, const QString &programFolder)
{
    CommandLine line;
    if (const auto done =
            readCommandLine(args, {u"--game"_s, u"--mod"_s, u"--program"_s, u"--wait"_s}, {}, kLaunchHelp,
                            u"only one document can be launched at a time"_s, out, err, line))
        return *done;
    if (line.operand.isEmpty())
        return usageError(err, u"launch needs a DOCUMENT"_s);
    bool ok = false;
    const int wait = line.value(u"--wait"_s, u"20"_s).toInt(&ok);
    if (!ok || wait < 1 || wait > 3600)
        return usageError(err, u"--wait takes a number of seconds from 1 to 3600"_s);
    const QString game = gameFolderOf(line, programFolder);
    if (game.isEmpty() || !QFileInfo(game).isDir()) {
        err << "fragkit-cli: no game folder: give --game DIR, or set Quake3Path in the program folder"
            << Qt::endl;
        return kFailed;
    }
    QString program = line.value(u"--program"_s);
    if (program.isEmpty()) {
        const QStringList candidates = GameFolder::runFileCandidates(game);
        const int chosen = GameFolder::preselectedRunFile(candidates);
        if (chosen < 0) {
            err << "fragkit-cli: no program of the game in " << game << ": give --program FILE" << Qt::endl;
            return kFailed;
        }
        program = candidates[chosen];
    }
    if (QFileInfo(program).isRelative())
        program = game + program;

    ConfigDocument document;
    QString last_error_message;
    if (!LoadConfigDocument(document, line.operand, last_error_message)) {
        err << last_error_message << Qt::endl;
        return kFailed;
    }
    if (!QDir().mkpath(programFolder)) {
        err << "fragkit-cli: the program folder " << programFolder << " cannot be made" << Qt::endl;
        return kFailed;
    }
    const SettingsStore store(QDir(programFolder).filePath(ProgramFolder::kSettingsFile));
    ServerConfigInput input;
    input.document = &document;
    input.current_mod_dir = line.value(u"--mod"_s, u"baseq3"_s);
    input.rotation_letter = store.read(SettingsStore::kMainSection, u"CvarString"_s, u"d"_s, 1);
    input.output_folder = programFolder;
    const ServerConfigResult config = WriteServerConfig(input);
    if (!config.ok)
        return configFailed(err, config);
    // The config must reach the game; the PunkBuster one only where there is one to copy.
    const QDir work(programFolder);
    const QString target = game + u"baseq3/"_s + kServerConfigFile;
    if (!GameFolder::copyReplacing(work.filePath(kServerConfigFile), target)) {
        err << "fragkit-cli: " << kServerConfigFile << " cannot be copied to "
            << QDir::toNativeSeparators(target) << Qt::endl;
        return kFailed;
    }
    if (QFile::exists(work.filePath(kPunkBusterConfigFile)) &&
        !GameFolder::copyReplacing(work.filePath(kPunkBusterConfigFile),
                                   game + u"pb/"_s + kPunkBusterConfigFile))
        err << "fragkit-cli: " << kPunkBusterConfigFile << " cannot be copied to " << game << "pb/"
            << Qt::endl;

    // Split the way the game's platform splits a command line; no shell sees it.
    const QStringList arguments =
        QProcess::splitCommand(config.game_arguments + u"+exec "_s + kServerConfigFile);
    QString reason;
    const auto pid = ChildProcess::start(program, arguments, game, work.filePath(kServerLogFile), &reason);
    if (!pid) {
        err << "fragkit-cli: " << QDir::toNativeSeparators(program) << " cannot be started: " << reason
            << Qt::endl;
        return kFailed;
    }
    const ServerAddress where = serverAddressOf(document);
    ServerWatch watch(&ChildProcess::ended);
    const ServerWatch::Outcome outcome = watch.run(*pid, where, wait * 1000);
    switch (outcome.state) {
    case ServerWatch::Outcome::State::Up:
        out << "server up: map " << outcome.info.map << " on port " << where.port << " (pid " << *pid << ")"
            << Qt::endl;
        return kOk;
    case ServerWatch::Outcome::State::Ended:
        err << "fragkit-cli: the server ended before it answered (" << ServerWatch::endText(outcome.end)
            << "); its output is in " << QDir::toNativeSeparators(work.filePath(kServerLogFile)) << Qt::endl;
        return kFailed;
    case ServerWatch::Outcome::State::NoAnswer:
        break;
    }
    err << "fragkit-cli: the server did not answer on " << where.address.toString() << ':' << where.port
        << " within " << wait << " seconds; it is left running as pid " << *pid << Qt::endl;
    return kFailed;
}

int check(const QStringList &args, QTextStream &out, QTextStream &err, const QString &programFolder)
{
    CommandLine line;
    if (const auto done = readCommandLine(args, {u"--mod"_s, u"--game"_s}, {}, kCheckHelp,
                                          u"only one document can be checked at a time"_s, out, err, line))
        return *done;
    if (line.operand.isEmpty())
        return usageError(err, u"check needs a DOCUMENT"_s);
    ConfigDocument document;
    QString last_error_message;
    if (!LoadConfigDocument(document, line.operand, last_error_message)) {
        err << "fragkit-cli: " << line.operand << ": " << last_error_message << Qt::endl;
        return 3;
    }
    MapScanner::recover(programFolder);
    CheckInput input;
    input.document = &document;
    input.programFolder = programFolder;
    input.modDir = line.value(u"--mod"_s, u"baseq3"_s);
    input.gameFolder = gameFolderOf(line, programFolder);
    const QList<CheckFinding> findings = ConfigCheck(input);
    for (const CheckFinding &finding : findings)
        out << findingLine(line.operand, finding) << Qt::endl;
    return checkExitCode(findings);
}

int scan(const QStringList &args, QTextStream &out, QTextStream &err, const QString &programFolder)
{
    CommandLine line;
    if (const auto done = readCommandLine(args, {u"--game"_s}, {}, kScanHelp,
                                          u"scan takes one of maps or bots"_s, out, err, line))
        return *done;
    const QString kind = line.operand;
    QString game = line.value(u"--game"_s);
    if (kind != u"maps"_s && kind != u"bots"_s)
        return usageError(err, u"scan needs maps or bots"_s);
    if (game.isEmpty()) {
        const SettingsStore store(QDir(programFolder).filePath(ProgramFolder::kSettingsFile));
        game = store.read(SettingsStore::kMainSection, u"Quake3Path"_s, QString(), 100);
    }
    if (game.isEmpty() || !QFileInfo(game).isDir()) {
        err << "fragkit-cli: no game folder: give --game DIR, or set Quake3Path in the program folder"
            << Qt::endl;
        return kFailed;
    }
    if (!game.endsWith(u'/'))
        game += u'/';
    if (!QDir().mkpath(programFolder)) {
        err << "fragkit-cli: the program folder " << programFolder << " cannot be made" << Qt::endl;
        return kFailed;
    }
    MapScanner scanner(game, programFolder);
    // Progress goes to a terminal only; a log or a pipe gets the messages alone.
    if (isatty(fileno(stderr))) {
        QObject::connect(&scanner, &MapScanner::progress, [&err](const QString &folder, int done, int total) {
            err << '\r' << MapsTexts::scanningFolder(folder, done, total) << "\x1b[K";
            err.flush();
        });
    }
    const MapScanner::Outcome outcome =
        scanner.run(kind == u"maps"_s ? MapScanner::Kind::Maps : MapScanner::Kind::Bots);
    if (isatty(fileno(stderr)))
        err << "\r\x1b[K";
    for (const QString &notice : outcome.notices)
        err << "fragkit-cli: " << notice << Qt::endl;
    for (const MapScanner::Damage &damage : outcome.damaged)
        err << "fragkit-cli: " << damage.archive << ": " << damage.reason << Qt::endl;
    if (outcome.systemError)
        err << "fragkit-cli: "
            << MapsTexts::cannotWriteIn(outcome.systemError->component, outcome.systemError->description)
            << Qt::endl;
    if (outcome.status == MapScanner::Outcome::Status::Complete) {
        out << outcome.message << Qt::endl;
        return kOk;
    }
    err << outcome.message << Qt::endl;
    return kFailed;
}

int levelshot(const QStringList &args, QTextStream &out, QTextStream &err, const QString &programFolder)
{
    CommandLine line;
    if (const auto done = readCommandLine(args, {u"--out"_s}, {}, kLevelshotHelp,
                                          u"levelshot takes one MAP"_s, out, err, line))
        return *done;
    const QString map = line.operand;
    const QString target = line.value(u"--out"_s);
    if (map.isEmpty() || target.isEmpty())
        return usageError(err, u"levelshot needs a MAP and --out FILE.png"_s);
    MapScanner::recover(programFolder);
    QStringList files = QDir(QDir(programFolder).filePath(MapsTexts::kLevelshotsFolder))
                            .entryList(QDir::Files, QDir::Unsorted);
    std::sort(files.begin(), files.end());
    const QString file = MapCatalogue::levelshotFor(map.toLower(), files);
    if (file.isEmpty()) {
        err << "fragkit-cli: " << map << " has no levelshot; scan for maps first" << Qt::endl;
        return kFailed;
    }
    QString reason;
    const QImage image = MapCatalogue::readLevelshot(programFolder, file, &reason);
    if (image.isNull()) {
        err << "fragkit-cli: the levelshot of " << map << " cannot be read: " << reason << Qt::endl;
        return kFailed;
    }
    QSaveFile png(target);
    if (!png.open(QIODevice::WriteOnly) || !image.save(&png, "PNG") || !commitComplete(png)) {
        png.cancelWriting();
        err << ErrorInfo::fromFailedWrite(png, QDir::toNativeSeparators(target)).generalErrorText()
            << Qt::endl;
        return kFailed;
    }
    return kOk;
}

int rcon(const QStringList &args, QTextStream &out, QTextStream &err, const QString &programFolder,
         const CliContext &context)
{
    QString server;
    QString kind;
    int wait = 1000;
    QStringList words;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!words.isEmpty()) {
            words.append(a); // everything after the command's first word belongs to it
        } else if (a == u"--help"_s || a == u"-h"_s) {
            out << kRconHelp;
            return kOk;
        } else if (a == u"--server"_s || a == u"--wait"_s) {
            const auto value = takeValue(args, i, err);
            if (!value)
                return kUsage;
            if (a == u"--server"_s) {
                server = *value;
            } else {
                bool ok = false;
                wait = value->toInt(&ok);
                if (!ok || wait < 0)
                    return usageError(err, u"--wait takes a number of milliseconds"_s);
            }
        } else if (a == u"--status"_s || a == u"--info"_s) {
            kind = a;
        } else if (a.startsWith(u"--"_s)) {
            return usageError(err, u"unknown option "_s + a);
        } else {
            words.append(a);
        }
    }
    if (kind.isEmpty() == words.isEmpty())
        return usageError(err, u"rcon takes one of --status, --info or a COMMAND"_s);
    // Never from the command line, where every user of the machine could read it.
    QString password = context.environment.value(u"FRAGKIT_RCON_PASSWORD"_s);
    if (password.isEmpty() && context.credentials)
        password = context.credentials->read(RemoteTexts::kPasswordKey).value_or(QString());
    if (password.isEmpty())
        return usageError(
            err, u"no rcon password: set FRAGKIT_RCON_PASSWORD, or save one in the remote console"_s);
    const SettingsStore store(QDir(programFolder).filePath(ProgramFolder::kSettingsFile));
    QString host = store.read(SettingsStore::kMainSection, u"Server_IP"_s, u"localhost"_s, 100);
    QString portText = store.read(SettingsStore::kMainSection, u"Server_Port"_s, u"27960"_s, 100);
    if (!server.isEmpty()) {
        const qsizetype colon = server.lastIndexOf(u':');
        host = colon < 0 ? server : server.left(colon);
        if (colon >= 0)
            portText = server.mid(colon + 1);
    }
    const auto port = Rcon::port(portText);
    if (!port)
        return usageError(err, u"the port \""_s + portText + u"\" is not a whole number from 1 to 65535"_s);
    const QHostInfo info = QHostInfo::fromName(host);
    QHostAddress address;
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a;
            break;
        }
    }
    if (address.isNull()) {
        err << "fragkit-cli: the server " << host << " cannot be found: " << info.errorString() << Qt::endl;
        return kUsage;
    }
    QUdpSocket socket;
    socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    const QByteArray datagram = kind == u"--status"_s ? Rcon::statusDatagram(password)
                                : kind == u"--info"_s ? Rcon::infoDatagram(password)
                                                      : Rcon::commandDatagram(password, words.join(u' '));
    if (socket.writeDatagram(datagram, address, *port) != datagram.size()) {
        err << "fragkit-cli: " << socket.errorString() << Qt::endl;
        return kUsage;
    }
    // Long replies come in several datagrams: every one that arrives in time, in order.
    QString replies;
    bool any = false;
    while (socket.waitForReadyRead(wait)) {
        while (socket.hasPendingDatagrams()) {
            QByteArray reply(qMax<qint64>(0, socket.pendingDatagramSize()), '\0');
            socket.readDatagram(reply.data(), reply.size());
            replies += Rcon::cleanReply(reply).replace(u"\r\n"_s, u"\n"_s);
            any = true;
        }
    }
    out << replies;
    out.flush();
    if (!any) {
        err << "fragkit-cli: no reply from " << host << ':' << *port << Qt::endl;
        return kUsage;
    }
    return replies.trimmed() == Rcon::kBadPassword ? 3 : kOk;
}

int import(const QStringList &args, QTextStream &out, QTextStream &err)
{
    CommandLine line;
    if (const auto done = readCommandLine(args, {u"--out"_s}, {}, kImportHelp,
                                          u"only one file can be imported at a time"_s, out, err, line))
        return *done;
    const QString source = line.operand;
    const QString target = line.value(u"--out"_s);
    if (source.isEmpty() || target.isEmpty())
        return usageError(err, u"import needs a FILE and --out FILE"_s);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        err << ErrorInfo::fromFile(in, QDir::toNativeSeparators(source)).generalErrorText() << Qt::endl;
        return kFailed;
    }
    QSaveFile outFile(target);
    if (!outFile.open(QIODevice::WriteOnly)) {
        err << ErrorInfo::fromFile(outFile, QDir::toNativeSeparators(target)).generalErrorText() << Qt::endl;
        return kFailed;
    }
    const DocumentConversion conversion = ConvertConfigDocument(in, outFile);
    if (in.error() != QFileDevice::NoError) {
        outFile.cancelWriting();
        err << ErrorInfo::fromFile(in, QDir::toNativeSeparators(source)).generalErrorText() << Qt::endl;
        return kFailed;
    }
    if (conversion.version == 0) {
        outFile.cancelWriting();
        err << DocumentTexts::kInvalidFile << Qt::endl;
        return kFailed;
    }
    if (conversion.write_failed || !commitComplete(outFile)) {
        outFile.cancelWriting();
        err << ErrorInfo::fromFailedWrite(outFile, QDir::toNativeSeparators(target)).generalErrorText()
            << Qt::endl;
        return kFailed;
    }
    if (conversion.message)
        out << *conversion.message << Qt::endl;
    if (conversion.version == 4)
        out << DocumentTexts::kVersion4Notice << Qt::endl;
    return kOk;
}

} // namespace

int runFragkitCli(const QStringList &arguments, QTextStream &out, QTextStream &err, const CliContext &context)
{
    QStringList args;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--home"_s) {
            if (i + 1 >= arguments.size())
                return usageError(err, u"--home needs a value"_s);
            ++i; // read again by ProgramFolder::resolve
        } else if (!arguments[i].startsWith(u"--home="_s)) {
            args.append(arguments[i]);
        }
    }
    if (args.isEmpty())
        return usageError(err, u"no command given"_s);
    const QString command = args.takeFirst();
    if (command == u"--help"_s || command == u"-h"_s || command == u"help"_s) {
        out << kMainHelp;
        return kOk;
    }
    if (command == u"--version"_s) {
        out << "fragkit-cli " << programVersion() << Qt::endl << licenseLine() << Qt::endl;
        return kOk;
    }
    if (command == u"generate"_s) {
        const QString folder =
            ProgramFolder::resolve(arguments, context.environment, context.executableFolder);
        return generate(args, out, err, folder);
    }
    if (command == u"import"_s)
        return import(args, out, err);
    if (command == u"rcon"_s) {
        const QString folder =
            ProgramFolder::resolve(arguments, context.environment, context.executableFolder);
        return rcon(args, out, err, folder, context);
    }
    if (command == u"launch"_s || command == u"check"_s) {
        const QString folder =
            ProgramFolder::resolve(arguments, context.environment, context.executableFolder);
        return command == u"launch"_s ? launch(args, out, err, folder) : check(args, out, err, folder);
    }
    if (command == u"scan"_s || command == u"levelshot"_s) {
        const QString folder =
            ProgramFolder::resolve(arguments, context.environment, context.executableFolder);
        return command == u"scan"_s ? scan(args, out, err, folder) : levelshot(args, out, err, folder);
    }
    return usageError(err, u"unknown command "_s + command);
}
