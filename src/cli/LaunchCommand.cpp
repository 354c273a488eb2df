// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "cli/ServerStart.h"
#include "launch/ServerLog.h"
#include "platform/ChildProcess.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Starts a document's server as a process of its own and watches it until it answers, ends, or the
// time runs out. The steps of launch build on each other: prepareServer settles program,
// arguments, folder and address, ServerLog opens the log for that port, ChildProcess starts the
// program with its output going there, and ServerWatch asks the address while checking the
// process. Only an answer counted as the started server's gives 0. A started server is not stopped
// here, whatever the outcome, so the messages for one that still runs name its pid.
const QString kHelp =
    uR"(Usage: fragkit-cli launch DOCUMENT [--game DIR] [--mod DIR] [--program FILE] [--wait SECONDS]

Starts a server as Run, Start Quake III Arena does, without windows: writes
"Fragkit.cfg" (and "pbsv.cfg") into the program folder, copies them into the game
folder's baseq3 and pb folders, and starts the program in the game folder with the
document's command line, in a session of its own so that it outlives this command;
its console output is appended to "logs/server-PORT.log" in the program folder.
It then asks the server for "getinfo" at the document's net_port (on its net_ip,
else 127.0.0.1) until it answers, and prints
  server up: map MAP on port PORT (pid N)

Nothing is started when a server already answers on that address and port. Only
an answer of the started server counts: where the system can tell (Linux), the
port that answers must be held by the started program.

Options:
  --game DIR       the game folder (default: the program folder's Quake3Path setting)
  --mod DIR        the MOD directory the server plays in (default: baseq3)
  --program FILE   the program to start: a name in the game folder, or a path
                   (default: Quake3.exe, else the first ioquake3-family program there)
  --wait SECONDS   how long the server has to answer (default 20)

Exit codes: 0 the server answered, 1 a server already answers there, or the
server could not be started, ended, took another port or did not answer in time
(it is left running then), 2 usage.
)"_s;

int launch(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption game(u"game"_s, QString(), u"DIR"_s);
    const QCommandLineOption mod(u"mod"_s, QString(), u"DIR"_s, u"baseq3"_s);
    const QCommandLineOption program(u"program"_s, QString(), u"FILE"_s);
    const QCommandLineOption waitOption(u"wait"_s, QString(), u"SECONDS"_s, u"20"_s);
    parser.addOptions({game, mod, program, waitOption});
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() > 1)
        return Cli::usageError(run.err, u"only one document can be launched at a time"_s);
    if (operands.isEmpty())
        return Cli::usageError(run.err, u"launch needs a DOCUMENT"_s);
    bool ok = false;
    const int wait = parser.value(waitOption).toInt(&ok);
    // Text such as "20s" fails the conversion and is refused like 0 or 3601. The test stands
    // before prepareServer, so a wrong value starts nothing, and the upper bound keeps the
    // milliseconds below at 3600000 at most, well within an int.
    if (!ok || wait < 1 || wait > 3600)
        return Cli::usageError(run.err, u"--wait takes a number of seconds from 1 to 3600"_s);

    const auto prepared =
        Cli::prepareServer(run, operands.first(), parser.value(game), parser.value(mod), parser.value(program));
    // prepared holds either an exit code or the finished start. The code is passed on as it is,
    // without a further message here.
    if (const int *code = std::get_if<int>(&prepared))
        return *code;
    // A reference into prepared, which therefore has to live until the last message is written.
    const Cli::ServerStart &start = std::get<Cli::ServerStart>(prepared);

    // The log's name follows from the port, so two runs on the same port share one file, while
    // servers on different ports keep theirs apart.
    const QString log = ServerLog::pathFor(run.programFolder(), start.where.port);
    QString reason;
    // The log comes before the process: if it cannot be written, no server is left running whose
    // output would be lost.
    if (!ServerLog::begin(log, start.program, start.arguments, &reason)) {
        run.err << "fragkit-cli: the server's log cannot be written: " << reason << Qt::endl;
        return Cli::kFailed;
    }
    const auto pid = ChildProcess::start(start.program, start.arguments, start.gameFolder, log, &reason);
    if (!pid) {
        run.err << "fragkit-cli: " << QDir::toNativeSeparators(start.program) << " cannot be started: " << reason
                << Qt::endl;
        return Cli::kFailed;
    }
    // The watch gets the function that tells whether a process has ended, so a server that dies
    // early is reported at once as ended instead of using up the whole wait.
    ServerWatch watch(&ChildProcess::ended);
    const ServerWatch::Outcome outcome = watch.run(*pid, start.where, wait * 1000);
    switch (outcome.state) {
    case ServerWatch::Outcome::State::Up:
        // The map name comes from the server's answer over the network, so it is made printable
        // first; the port is the one the watch reports, not the one asked for.
        run.out << "server up: map " << Cli::printable(outcome.info.map) << " on port " << outcome.port
                << " (pid " << *pid << ")" << Qt::endl;
        return Cli::kOk;
    // The server runs, but on another port than the document asks for. That counts as a failure,
    // because whoever relies on the document's port would not reach it.
    case ServerWatch::Outcome::State::Moved:
        run.err << "fragkit-cli: " << ServerWatch::movedText(outcome.port, start.where.port)
                << "; it runs as pid " << *pid << Qt::endl;
        return Cli::kFailed;
    case ServerWatch::Outcome::State::Ended:
        run.err << "fragkit-cli: the server ended before it answered (" << ServerWatch::endText(outcome.end)
                << "); its output is in " << QDir::toNativeSeparators(log) << Qt::endl;
        return Cli::kFailed;
    // Leaves the switch for the message below, which also says when the address is answered by a
    // different server, a likely reason why the started one was not heard.
    case ServerWatch::Outcome::State::NoAnswer:
        break;
    }
    run.err << "fragkit-cli: the server did not answer on " << start.where.text() << " within " << wait
            << " seconds" << (outcome.otherServer ? "; another server answers there" : "")
            << "; it is left running as pid " << *pid << Qt::endl;
    return Cli::kFailed;
}

} // namespace

Cli::Command launchCommand()
{
    return {u"launch"_s, u"start the server of a document and wait until it answers"_s, launch};
}
