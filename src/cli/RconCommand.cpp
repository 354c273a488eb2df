// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "platform/ProgramFolder.h"
#include "platform/Services.h"
#include "platform/SettingsStore.h"
#include "remote/Rcon.h"
#include "remote/RconClient.h"
#include "remote/RemoteTexts.h"
#include "remote/ServerStatus.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Sends one remote-control command to a server and prints what comes back, or turns the status
// replies into one JSON object. rcon() settles the command, password and address first, then runs
// a local event loop in which the client's signals and two timers decide when to stop. The reply
// handler either prints each reply at once or keeps it for printTable(), which runs after the
// loop. The flags and counters that handler sets then decide the exit code.
const QString kHelp = uR"(Usage: fragkit-cli rcon [--server HOST[:PORT]] [--wait MS] [--timeout SECONDS]
                       (--status [--json] | --info | COMMAND...)

Sends one remote-control command to a running server and prints its replies as
they arrive, until none has come for MS milliseconds (default 1000) or SECONDS
seconds have passed in all (default 10). Only datagrams from the server asked
count as replies; control characters in them are printed as \xNN. At most 4 MB
of replies are printed. With --status --json the status table is printed as one
JSON object instead: "map" and "players", each with "slot", "name", "name_raw",
"score", "ping", "address" and "rate".

The password comes from the environment variable FRAGKIT_RCON_PASSWORD, else from
the desktop's credential store, where the remote console keeps it; it is never
given on the command line, where every user of the machine could read it.
The server defaults to the remote console's remembered Server_IP and Server_Port.

Exit codes:
  0  a reply came
  1  no reply came: the server may be down, the password wrong, or the server's
     rcon rate limit hit (a server answers a few commands a second from one address)
  2  a wrong command line, no password, or a server that cannot be found
  3  the server answered "Bad rconpassword."
)"_s;

// The most a command prints of its replies.
constexpr qint64 kMaxReplies = 4 * 1024 * 1024;

// The status table as JSON; 1 when the replies hold none.
int printTable(Cli::Run &run, const QList<QByteArray> &replies)
{
    // The replies are joined before parsing, since a long table can be spread over several
    // datagrams.
    const auto table = ServerStatus::parseStatus(ServerStatus::joinReplies(replies));
    if (!table) {
        run.err << "fragkit-cli: the reply holds no status table" << Qt::endl;
        return Cli::kFailed;
    }
    QJsonArray players;
    // The ping is held as text here; toInt() makes 0 of one that is not a number. The raw name
    // stays beside the plain one, so that a script can still get the colours.
    for (const ServerStatus::Player &p : table->players)
        players.append(QJsonObject{{u"slot"_s, p.slot},
                                   {u"name"_s, Rcon::withoutColours(p.name)},
                                   {u"name_raw"_s, p.name},
                                   {u"score"_s, p.score},
                                   {u"ping"_s, p.ping.toInt()},
                                   {u"address"_s, p.address},
                                   {u"rate"_s, p.rate}});
    run.out << QString::fromUtf8(QJsonDocument(QJsonObject{{u"map"_s, table->map}, {u"players"_s, players}})
                                     .toJson(QJsonDocument::Compact))
            << Qt::endl;
    return Cli::kOk;
}

// Problems found before anything is sent end with the usage code, including a host that cannot be
// resolved. Once the datagram is out, the result depends on what the loop collected.
int rcon(Cli::Run &run)
{
    QCommandLineParser parser;
    // Everything after the command's first word belongs to the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption serverOption(u"server"_s, QString(), u"HOST[:PORT]"_s);
    const QCommandLineOption waitOption(u"wait"_s, QString(), u"MS"_s, u"1000"_s);
    const QCommandLineOption timeoutOption(u"timeout"_s, QString(), u"SECONDS"_s, u"10"_s);
    const QCommandLineOption statusOption(u"status"_s);
    const QCommandLineOption infoOption(u"info"_s);
    const QCommandLineOption jsonOption(u"json"_s);
    parser.addOptions({serverOption, waitOption, timeoutOption, statusOption, infoOption, jsonOption});
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList words = parser.positionalArguments();
    // Exactly one kind of request must be chosen. "--status --info" adds up to 2 and an empty
    // command line to 0, and both are refused.
    const int kinds = int(parser.isSet(statusOption)) + int(parser.isSet(infoOption)) + int(!words.isEmpty());
    if (kinds != 1)
        return Cli::usageError(run.err, u"rcon takes one of --status, --info or a COMMAND"_s);
    const bool json = parser.isSet(jsonOption);
    if (json && !parser.isSet(statusOption))
        return Cli::usageError(run.err, u"--json goes with --status"_s);
    bool ok = false;
    const int wait = parser.value(waitOption).toInt(&ok);
    if (!ok || wait < 0 || wait > 600000)
        return Cli::usageError(run.err, u"--wait takes a number of milliseconds"_s);
    const int timeout = parser.value(timeoutOption).toInt(&ok);
    // The limit of 3600 seconds keeps the later conversion at 3600000 ms, well within an int.
    if (!ok || timeout < 1 || timeout > 3600)
        return Cli::usageError(run.err, u"--timeout takes a number of seconds from 1 to 3600"_s);

    // Never from the command line, where every user of the machine could read it.
    QString password = run.context.environment.value(u"FRAGKIT_RCON_PASSWORD"_s);
    // The environment wins over the credential store, which is asked only when the variable is
    // missing or empty and a store exists at all.
    if (password.isEmpty() && run.context.credentials)
        password = run.context.credentials->read(RemoteTexts::kPasswordKey).value_or(QString());
    if (password.isEmpty())
        return Cli::usageError(
            run.err, u"no rcon password: set FRAGKIT_RCON_PASSWORD, or save one in the remote console"_s);
    const SettingsStore store(QDir(run.programFolder()).filePath(ProgramFolder::kSettingsFile));
    // The remembered settings are read first, so that --server only has to replace the parts it
    // names.
    QString host = store.read(SettingsStore::kMainSection, u"Server_IP"_s, u"localhost"_s, 100);
    QString portText = store.read(SettingsStore::kMainSection, u"Server_Port"_s, u"27960"_s, 100);
    if (parser.isSet(serverOption)) {
        const QString server = parser.value(serverOption);
        const qsizetype colon = server.lastIndexOf(u':');
        host = colon < 0 ? server : server.left(colon);
        // Without a port in --server the remembered one stays in force: with Server_Port 27961,
        // "--server quakebox" asks quakebox on 27961, not on 27960.
        if (colon >= 0)
            portText = server.mid(colon + 1);
    }
    const auto port = Rcon::port(portText);
    if (!port)
        return Cli::usageError(run.err,
                               u"the port \""_s + portText + u"\" is not a whole number from 1 to 65535"_s);
    QString reason;
    const auto address = Rcon::resolve(host, &reason);
    if (!address) {
        run.err << "fragkit-cli: the server " << host << " cannot be found: " << reason << Qt::endl;
        return Cli::kUsage;
    }
    // The command's words are joined with single spaces, so spacing the shell has already removed
    // between them is not restored.
    const QByteArray datagram = parser.isSet(statusOption) ? Rcon::statusDatagram(password)
                                : parser.isSet(infoOption)
                                    ? Rcon::infoDatagram(password)
                                    : Rcon::commandDatagram(password, words.join(u' '));

    RconClient client;
    QEventLoop loop;
    QTimer quiet;
    // Two limits end the wait: this one starts again with each reply, while the overall one runs
    // through, so that a server that keeps talking cannot hold the command open.
    quiet.setSingleShot(true);
    QTimer overall;
    overall.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&overall, &QTimer::timeout, &loop, &QEventLoop::quit);
    QString replies;
    qint64 printed = 0;
    bool any = false;
    bool cut = false;
    QList<QByteArray> kept; // for --json, the table is read once all of it is there
    QObject::connect(&client, &RconClient::replied, &loop, [&](const QByteArray &reply) {
        // Set before the size check, so that even a first reply that is too large counts as an
        // answer.
        any = true;
        // Line ends are made uniform before counting, so printed and replies measure the same
        // text.
        const QString text = Rcon::shownReply(reply).replace(u"\r\n"_s, u"\n"_s);
        // A reply that would pass the limit is dropped whole, not shortened, and ends the wait.
        // The sizes are counted in characters of the shown text, in which an escaped byte takes
        // several.
        if (printed + text.size() > kMaxReplies) {
            cut = true;
            client.close();
            loop.quit();
            return;
        }
        printed += text.size();
        // Only the start of the answer is needed, to recognise the refusal of a password. The
        // reply that crosses 64 characters is still added whole; later ones are only counted in
        // printed.
        if (replies.size() < 64)
            replies += text;
        if (json) {
            kept.append(reply);
        } else {
            // Printed as it comes: a long answer is seen while it arrives.
            run.out << text;
            run.out.flush();
        }
        quiet.start(wait);
    });
    QObject::connect(&client, &RconClient::failed, &loop, [&](const QString &failure) {
        reason = failure;
        loop.quit();
    });
    // The handlers are connected before the datagram leaves and the timers start after it, so both
    // waits count from the sending.
    if (!client.send(datagram, *address, *port, &reason)) {
        run.err << "fragkit-cli: " << reason << Qt::endl;
        return Cli::kFailed;
    }
    quiet.start(wait);
    overall.start(timeout * 1000);
    loop.exec();
    if (cut)
        run.err << "fragkit-cli: the replies were cut after " << kMaxReplies / (1024 * 1024) << " MB"
                << Qt::endl;
    if (!any) {
        run.err << "fragkit-cli: no reply from " << address->toString() << ':' << *port
                << ": the server may be down, the password wrong, or its rcon rate limit hit" << Qt::endl;
        return Cli::kFailed;
    }
    // Equal sizes mean that nothing was left out of replies, so the comparison covers the whole
    // answer. After replies of 50, 40 and 30 characters, printed is 120 and replies holds 90, so
    // this cannot be a bare refusal.
    if (printed == replies.size() && replies.trimmed() == Rcon::kBadPassword) {
        // In the plain form the refusal has already gone to standard output; with --json nothing
        // was printed yet, so it is said here.
        if (json)
            run.err << "fragkit-cli: " << Rcon::kBadPassword << Qt::endl;
        return 3;
    }
    // A cut answer is still parsed from the replies kept before the limit; the notice above then
    // stands on standard error.
    if (json)
        return printTable(run, kept);
    return Cli::kOk;
}

} // namespace

Cli::Command rconCommand()
{
    return {u"rcon"_s, u"send a remote-control command to a running server"_s, rcon};
}
