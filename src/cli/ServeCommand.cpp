// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "cli/ServerStart.h"
#include "launch/AgonesSdk.h"
#include "launch/ServerHeartbeat.h"
#include "platform/Cp1252.h"
#include "platform/EndSignals.h"
#include "stats/GameLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Runs a game server as a child process in the foreground and stays with it until it has ended.
// serve() prepares the start, launches the server in a session of its own and then waits in one
// event loop, where console output, signals, heartbeat answers, the watchdog and the log rotation
// each have a handler. These handlers share locals of serve(), such as the exit code, the ended
// flag and the time of the last answer. After the loop the rest of the process group is ended, and
// Agones, when in use, is told last.
const QString kHelp =
    uR"(Usage: fragkit-cli serve DOCUMENT [--game DIR] [--mod DIR] [--program FILE] [--watchdog SECONDS]
                          [--rotate-log SIZE] [--agones] [--health-interval SECONDS]

Runs the server of a setup in the foreground, for a service manager: writes and
copies the config files as launch does, starts the program as its child in the
game folder and passes its console output to standard output line by line
(control characters written as \xNN). SIGTERM, SIGINT and SIGHUP go to the
server; one that has not ended 10 seconds later is killed. It asks the server
"getinfo" all the while; only the started server's own answer counts.

Under systemd (NOTIFY_SOCKET set) it tells the service manager READY=1 after the
first answer, STATUS=map MAP, N/M players after each one, and WATCHDOG=1 after
each one when the unit has a watchdog (asking at a third of its period): a
server that stops answering is restarted, and one that never answers is a failed
start. "fragkit-cli service install" writes such a unit.

Under Agones (AGONES_SDK_HTTP_PORT set, or --agones) it tells the SDK sidecar at
127.0.0.1 on that port (default 9358) POST /ready after the first answer, POST
/health after each answer, the labels "map" and "players" (PUT /metadata/label)
when they change, and POST /shutdown once the server has ended, so that Agones
replaces the game server. A sidecar that does not take a call is asked again
with backoff, which is said on standard error; it never stops the game.
"fragkit-cli service export --agones" writes a fleet of such servers.

Options:
  --game DIR           the game folder (default: the program folder's Quake3Path)
  --mod DIR            the MOD directory the server plays in (default: baseq3)
  --program FILE       the program to start: a name in the game folder, or a path
  --watchdog SECONDS   without systemd: when no answer came for that long, kill
                       the server and exit 1
  --rotate-log SIZE    at the end of a map, move the setup's game log (g_log) to
                       NAME.1 when it is larger than SIZE (bytes, or with K, M
                       or G), NAME.1 to NAME.2 and so on, keeping 5 copies: a
                       long-running server never fills its disk
  --agones             talk to Agones' SDK sidecar even where
                       AGONES_SDK_HTTP_PORT is not set
  --health-interval SECONDS
                       under Agones, ask the server every SECONDS (default 2;
                       a fleet's health period must be at least twice that)

Exit codes: the server's exit status (128 + the signal when one ended it); 1
when it could not be started, a server already answers there, or the watchdog
killed it; 2 usage.
)"_s;

// How long a server has to end after the signal was passed on.
constexpr int kEndGraceMs = 10000;
// How often the server is asked without a watchdog to keep.
constexpr int kAskEveryMs = 5000;
// How long the sidecar has to take the news of the end.
constexpr int kAgonesShutdownMs = 5000;
// The longest console line passed on whole; a longer one is passed on in pieces.
constexpr qsizetype kMaxLine = 64 * 1024;

// Works on raw bytes, before any decoding: 0x1b becomes \x1b and 0x07 becomes \x07, padded to two
// digits. Tabs and bytes from 0x80 up pass unchanged, the latter so that the caller can decode
// them.
QByteArray shownLine(const QByteArray &line)
{
    QByteArray out;
    out.reserve(line.size());
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if ((u < 0x20 && c != '\t') || u == 0x7f)
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

// Tells systemd, when it listens.
void notify(const QByteArray &state)
{
    sd_notify(0, state.constData());
}

// Whether a process of the group still runs. One that has ended but is not yet
// reaped (its parent is gone, and who reaps it is not ours to know) does not count.
bool groupRuns(pid_t group)
{
    // Signal 0 sends nothing and only asks whether the group can be signalled. It also succeeds
    // for a group of zombies, which is why /proc is read next.
    if (::kill(-group, 0) != 0)
        return false;
    // Without /proc the zombies cannot be told apart, so the group counts as running and
    // endGroup() waits its full time.
    const QDir proc(u"/proc"_s);
    if (!proc.exists())
        return true;
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(proc.filePath(entry + u"/stat"_s));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold anything, so read after its last ')'.
        const QByteArray line = stat.read(4096);
        // The 2 skips the bracket and the space after it. For "120 (a) b) S 1 118 ..." this leaves
        // "S 1 118 ...", so field 0 is the state and field 2 the process group.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z")
            return true;
    }
    return false;
}

// Ends what is left of a process group: SIGTERM, then SIGKILL once the time is up.
void endGroup(pid_t group, int graceMs)
{
    // A group of 0 must not get further: kill() with 0 signals the caller's own group, which would
    // end serve itself.
    if (group <= 0 || !groupRuns(group))
        return;
    ::kill(-group, SIGTERM);
    QDeadlineTimer deadline(graceMs);
    // Looks every 50 ms, so a group that ends early does not cost the whole grace time.
    while (groupRuns(group) && !deadline.hasExpired())
        QThread::msleep(50);
    ::kill(-group, SIGKILL);
}

// Blocks until the server has ended. Usage errors return directly; from the point where the Agones
// client exists, the ways out go through finish().
int serve(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption game(u"game"_s, QString(), u"DIR"_s);
    const QCommandLineOption mod(u"mod"_s, QString(), u"DIR"_s, u"baseq3"_s);
    const QCommandLineOption program(u"program"_s, QString(), u"FILE"_s);
    const QCommandLineOption watchdogOption(u"watchdog"_s, QString(), u"SECONDS"_s);
    const QCommandLineOption rotateOption(u"rotate-log"_s, QString(), u"SIZE"_s);
    const QCommandLineOption agonesOption(u"agones"_s);
    const QCommandLineOption healthOption(u"health-interval"_s, QString(), u"SECONDS"_s);
    parser.addOptions({game, mod, program, watchdogOption, rotateOption, agonesOption, healthOption});
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 1)
        return Cli::usageError(run.err, u"serve runs one DOCUMENT"_s);
    int watchdog = 0;
    if (parser.isSet(watchdogOption)) {
        bool ok = false;
        watchdog = parser.value(watchdogOption).toInt(&ok);
        if (!ok || watchdog < 1 || watchdog > 86400)
            return Cli::usageError(run.err, u"--watchdog takes a number of seconds from 1 to 86400"_s);
    }
    qint64 rotateAbove = 0;
    if (parser.isSet(rotateOption)) {
        // Upper case first, so "10m" and "10M" mean the same: the letter is cut off and 10 times
        // 1048576 gives 10485760 bytes.
        QString size = parser.value(rotateOption).trimmed().toUpper();
        qint64 unit = 1;
        if (size.endsWith(u'K') || size.endsWith(u'M') || size.endsWith(u'G')) {
            unit = size.endsWith(u'K') ? 1024 : size.endsWith(u'M') ? 1024 * 1024 : 1024 * 1024 * 1024;
            size.chop(1);
        }
        bool ok = false;
        rotateAbove = size.toLongLong(&ok) * unit;
        if (!ok || rotateAbove < 1)
            return Cli::usageError(run.err, u"--rotate-log takes a size: bytes, or a number with K, M or G"_s);
    }
    int healthEvery = 2;
    if (parser.isSet(healthOption)) {
        bool ok = false;
        healthEvery = parser.value(healthOption).toInt(&ok);
        if (!ok || healthEvery < 1 || healthEvery > 60)
            return Cli::usageError(run.err, u"--health-interval takes a number of seconds from 1 to 60"_s);
    }
    // systemd's watchdog, when the unit has one: asked at a third of its period.
    uint64_t watchdogUsec = 0;
    const bool systemdWatchdog = sd_watchdog_enabled(0, &watchdogUsec) > 0 && watchdogUsec > 0;
    int askEvery = kAskEveryMs;
    if (systemdWatchdog)
        askEvery = int(qBound<uint64_t>(100, watchdogUsec / 3000, kAskEveryMs));
    if (watchdog)
        askEvery = qMin(askEvery, qMax(100, watchdog * 1000 / 3));

    // Agones' sidecar, in a pod of its (or when asked).
    std::unique_ptr<AgonesSdk> agones;
    if (parser.isSet(agonesOption) || AgonesSdk::inPod(run.context.environment)) {
        QString problem;
        const auto port = AgonesSdk::portFrom(run.context.environment, &problem);
        if (!port)
            return Cli::usageError(run.err, problem);
        agones = std::make_unique<AgonesSdk>(*port);
        QObject::connect(agones.get(), &AgonesSdk::said, agones.get(),
                         [&run](const QString &line) { run.err << "fragkit-cli: " << line << Qt::endl; });
        QObject::connect(agones.get(), &AgonesSdk::readyTaken, agones.get(), [&run] {
            run.err << "fragkit-cli: Agones knows the server is ready" << Qt::endl;
        });
        // Health is reported from the heartbeat's answers, so the server must be asked at least
        // this often; the default of 2 makes it 2000 ms at most.
        askEvery = qMin(askEvery, healthEvery * 1000);
    }
    // However serve ends, Agones hears of it, so that it replaces the game server.
    auto finish = [&](int code) {
        if (!agones)
            return code;
        QEventLoop wait;
        // Connected before shutdown() is called, so that an outcome reported during that call is
        // not missed.
        QObject::connect(agones.get(), &AgonesSdk::shutdownSent, &wait, [&](bool taken) {
            run.err << "fragkit-cli: "
                    << (taken ? "Agones knows the server has ended" : "Agones could not be told the server has ended")
                    << Qt::endl;
            wait.quit();
        });
        agones->shutdown(kAgonesShutdownMs);
        // The main loop is over, or never ran, by now, so the call to the sidecar needs this small
        // loop to make progress. It is skipped when nothing is outstanding.
        if (!agones->idle())
            wait.exec();
        return code;
    };

    const auto prepared = Cli::prepareServer(run, operands.first(), parser.value(game), parser.value(mod),
                                             parser.value(program));
    // An int in place of a start means that the preparation failed and carries the exit code.
    if (const int *code = std::get_if<int>(&prepared))
        return finish(*code);
    const Cli::ServerStart &start = std::get<Cli::ServerStart>(prepared);

    QProcess server;
    server.setProgram(start.program);
    server.setArguments(start.arguments);
    server.setWorkingDirectory(start.gameFolder);
    // The server reads from the null device, so it never takes input from the terminal or service
    // that runs serve.
    server.setStandardInputFile(QProcess::nullDevice());
    // Standard error is merged into standard output, so one handler sees the whole console in
    // order.
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Taken before the fork, so that the child can compare it with its parent.
    const pid_t self = ::getpid();
    server.setChildProcessModifier([self] {
        // A session of its own, so that its port tells it apart; it goes when serve goes.
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only a parent that dies after prctl(). If serve was gone before
        // that, the parent is already another process, and the child leaves at once instead of
        // running on alone.
        if (::getppid() != self)
            ::_exit(127);
    });

    // The console, line by line, as it comes.
    QByteArray pending;
    GameLog::ConsoleWatch console; // where the server writes its game log
    auto passOn = [&](bool all) {
        // The bytes may end in the middle of a line; the unfinished part stays in pending and is
        // completed by a later call.
        pending += server.readAll();
        // An offset into pending, which hides the server start of the same name inside this
        // lambda.
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = pending.indexOf('\n', start);
            if (end < 0)
                break;
            QByteArray line = pending.mid(start, end - start);
            if (line.endsWith('\r'))
                line.chop(1);
            // The watch gets the line as the server wrote it, before escaping. The folder it finds
            // is what the log rotation waits for.
            console.line(line);
            run.out << Cp1252::decode(shownLine(line)) << '\n';
            start = end + 1;
        }
        pending.remove(0, start);
        // Output without a line end is passed on once it exceeds 64 KiB, so pending cannot grow
        // without bound. At the end of the process even a short remainder is printed.
        if (pending.size() > kMaxLine || (all && !pending.isEmpty())) {
            run.out << Cp1252::decode(shownLine(pending)) << '\n';
            pending.clear();
        }
        run.out.flush();
    };

    QEventLoop loop;
    int exitCode = 0;
    bool ended = false;
    QObject::connect(&server, &QProcess::readyReadStandardOutput, &loop, [&] { passOn(false); });
    QObject::connect(&server, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
        passOn(true);
        // For a crash QProcess gives the signal number on Unix, so SIGKILL becomes 128 + 9 = 137.
        // When the watchdog has already set ended, its exit code is kept.
        if (!ended)
            exitCode = status == QProcess::CrashExit ? 128 + code : code;
        ended = true;
        loop.quit();
    });
    server.start();
    if (!server.waitForStarted(10000)) {
        run.err << "fragkit-cli: " << start.program << " cannot be started: " << server.errorString()
                << Qt::endl;
        return finish(Cli::kFailed);
    }
    run.err << "fragkit-cli: serving " << start.where.text() << " as pid " << server.processId() << Qt::endl;

    // The end: a signal goes to the server's whole session (a wrapper script and
    // what it started), which has some time to end cleanly.
    const pid_t group = pid_t(server.processId());
    EndSignals signals;
    QTimer grace;
    grace.setSingleShot(true);
    QObject::connect(&grace, &QTimer::timeout, &server, [&] {
        ::kill(-group, SIGKILL);
        server.kill();
    });
    QObject::connect(&signals, &EndSignals::received, &server, [&](int signal) {
        notify("STOPPING=1");
        ::kill(-group, signal);
        // Each signal is passed on, but only the first starts the clock, so repeated signals do
        // not put off the kill.
        if (!grace.isActive())
            grace.start(kEndGraceMs);
    });

    // Signs of life.
    ServerHeartbeat heartbeat(server.processId(), start.where);
    // Starts as now, not as empty, so that a server still loading has the full watchdog time
    // before its first answer is due.
    QDateTime lastAnswer = QDateTime::currentDateTimeUtc();
    bool ready = false;
    bool readySaid = false;
    QObject::connect(&heartbeat, &ServerHeartbeat::answered, &loop, [&](const ServerInfo &info, quint16) {
        lastAnswer = QDateTime::currentDateTimeUtc();
        // The first answer yields, for instance, "READY=1" and "STATUS=map q3dm17, 3/16 players"
        // on two lines of one message; later ones leave out READY.
        QByteArray state = "STATUS=map " + info.map.toUtf8() + ", " + QByteArray::number(info.clients) + '/' +
                           QByteArray::number(info.maxClients) + " players";
        if (!ready) {
            ready = true;
            state.prepend("READY=1\n");
            run.err << "fragkit-cli: the server answers: map " << Cli::printable(info.map) << Qt::endl;
        }
        // Sent only from an answer, so a server that hangs stops feeding the unit's watchdog even
        // though serve itself still runs.
        if (systemdWatchdog)
            state += "\nWATCHDOG=1";
        notify(state);
        if (agones) {
            if (!readySaid) {
                readySaid = true;
                agones->ready();
            }
            agones->health();
            agones->setLabel(u"map"_s, AgonesSdk::labelValue(info.map));
            agones->setLabel(u"players"_s, QString::number(info.clients));
        }
    });
    QTimer watchdogTimer;
    if (watchdog) {
        QObject::connect(&watchdogTimer, &QTimer::timeout, &loop, [&] {
            if (ended || lastAnswer.msecsTo(QDateTime::currentDateTimeUtc()) < qint64(watchdog) * 1000)
                return;
            run.err << "fragkit-cli: the server stopped answering for " << watchdog << " seconds" << Qt::endl;
            notify("STOPPING=1");
            // Code and flag are set before the kill, because the finished handler runs afterwards
            // and would otherwise report 137.
            exitCode = Cli::kFailed;
            ended = true;
            ::kill(-group, SIGKILL);
            server.kill();
        });
        // Checked four times a second, so a silent server is killed at most about a quarter of a
        // second late while the loop is running freely.
        watchdogTimer.start(250);
    }
    // The game log moves aside at a map's end, once it is larger than asked.
    QTimer rotation;
    std::unique_ptr<GameLog::Reader> logReader;
    std::unique_ptr<GameLog::Follower> logFollower;
    bool mapEnded = false;
    if (rotateAbove > 0 && start.gameLog.isEmpty())
        run.err << "fragkit-cli: the setup writes no game log (g_log): --rotate-log has nothing to do" << Qt::endl;
    if (rotateAbove > 0 && !start.gameLog.isEmpty()) {
        QObject::connect(&rotation, &QTimer::timeout, &loop, [&] {
            // The folder is known only once the server has named it on its console; until then
            // each tick does nothing.
            if (console.folder().isEmpty())
                return;
            const QString log = QDir(console.folder()).filePath(start.gameLog);
            // Made on the first tick with a known folder, and again after a rotation, so that
            // reading starts afresh on the new log.
            if (!logFollower) {
                logReader = std::make_unique<GameLog::Reader>(1, 64);
                logReader->setGameEnded([&](const GameLog::Game &) { mapEnded = true; });
                logFollower = std::make_unique<GameLog::Follower>(log);
            }
            logFollower->readNew(*logReader);
            if (!mapEnded)
                return;
            // Cleared before the size is checked: a map that ends with a small log is done with,
            // and the next check waits for the next map's end. A failed move is likewise tried
            // again only then.
            mapEnded = false;
            const qint64 size = QFileInfo(log).size();
            if (size <= rotateAbove)
                return;
            QString error;
            if (GameLog::rotate(log, &error)) {
                run.err << "fragkit-cli: the game log " << log << " (" << size << " bytes) moved to " << log
                        << ".1" << Qt::endl;
                // The follower belongs to the log that has just been moved away; the next tick
                // makes a new one for the same name.
                logFollower.reset();
            } else {
                run.err << "fragkit-cli: the game log cannot be moved aside: " << error << Qt::endl;
            }
        });
        rotation.start(1000);
    }
    heartbeat.start(askEvery);
    // The server may have ended during the setup above. Its quit() would then have reached a loop
    // that was not running, and exec() would wait for an end that has already passed.
    if (server.state() != QProcess::NotRunning)
        loop.exec();
    heartbeat.stop();
    // After a watchdog kill this gives QProcess time to collect the child before the rest of the
    // group is dealt with.
    server.waitForFinished(kEndGraceMs);
    // What the server started and left behind would keep its port.
    endGroup(group, kEndGraceMs);
    return finish(exitCode);
}

} // namespace

Cli::Command serveCommand()
{
    return {u"serve"_s, u"run the server of a document in the foreground, for systemd or Agones"_s, serve};
}
