// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "remote/Rcon.h"
#include "remote/ServerStatus.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

// Asks one game server for its status over UDP and prints the answer as text or as one JSON
// object. The entry point returns query() together with its name and summary. query() checks the
// command line, resolves the host, sends a single datagram and listens on the same socket until an
// answer passes its checks or the time is up. Socket, challenge and result are its locals, so
// nothing carries over between runs. In the plain form, text that came from the server passes
// through shown() before it is printed.
const QString kHelp = uR"(Usage: fragkit-cli query HOST[:PORT] [--json] [--timeout SECONDS]

Asks a server "getstatus", as any game browser does (no password), and prints
its name, map, gametype, players and maximum, and one line per player: score,
ping and name (without colour codes). Only the answer of HOST:PORT (default
port 27960) that echoes the question's challenge counts.

Options:
  --json              one JSON object for scripts and monitoring: "address",
                      "info" (every key the server gives) and "players" (each
                      with "name", "name_raw", "score" and "ping")
  --timeout SECONDS   how long to wait for the answer (default 3)

Exit codes: 0 the server answered, 1 no answer, 2 usage.
)"_s;

// Colour codes go first, so that the escaping works on the text that will really be printed.
QString shown(const QString &name)
{
    return Rcon::escapeLine(Rcon::withoutColours(name));
}

int query(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption json(u"json"_s);
    const QCommandLineOption timeoutOption(u"timeout"_s, QString(), u"SECONDS"_s, u"3"_s);
    parser.addOptions({json, timeoutOption});
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 1)
        return Cli::usageError(run.err, u"query asks one HOST[:PORT]"_s);
    bool ok = false;
    const int timeout = parser.value(timeoutOption).toInt(&ok);
    // The upper limit also keeps the later conversion to milliseconds within an int: 600 seconds
    // become 600000.
    if (!ok || timeout < 1 || timeout > 600)
        return Cli::usageError(run.err, u"--timeout takes a number of seconds from 1 to 600"_s);
    const QString server = operands.first();
    // Split at the last colon: "quakebox:27961" gives host "quakebox" and port "27961", while
    // "quakebox" alone is all host and takes 27960.
    const qsizetype colon = server.lastIndexOf(u':');
    const QString host = colon < 0 ? server : server.left(colon);
    const auto port = Rcon::port(colon < 0 ? u"27960"_s : server.mid(colon + 1));
    if (!port)
        return Cli::usageError(run.err,
                               u"the port of \""_s + server + u"\" is not a whole number from 1 to 65535"_s);
    QString reason;
    const auto address = Rcon::resolve(host, &reason);
    // An unknown host exits with 2, not 1, so that a script can tell a wrong name from a silent
    // server.
    if (!address) {
        run.err << "fragkit-cli: the server " << host << " cannot be found: " << reason << Qt::endl;
        return Cli::kUsage;
    }

    QUdpSocket socket;
    // Port 0 lets the system choose a free port; the answer comes back to that same port.
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        run.err << "fragkit-cli: " << socket.errorString() << Qt::endl;
        return Cli::kFailed;
    }
    // A fresh random number for each run, so that a late answer to an earlier question does not
    // match this one.
    const QByteArray challenge = QByteArray::number(QRandomGenerator::system()->generate());
    socket.writeDatagram(ServerStatus::getstatusDatagram(challenge), *address, *port);
    std::optional<ServerStatus::Info> info;
    const QDeadlineTimer deadline(timeout * 1000);
    // Each pass waits only for what is left of the time: after a stray datagram at 1 of 3 seconds,
    // the next wait is about 2000 ms. The minimum of 1 covers a deadline that runs out between the
    // two calls.
    while (!info && !deadline.hasExpired() &&
           socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
        while (socket.hasPendingDatagrams() && !info) {
            // The buffer takes the size of the waiting datagram, so nothing is cut off; the size
            // is -1 when none waits, hence the lower bound of 0.
            QByteArray datagram(qMax<qint64>(0, socket.pendingDatagramSize()), '\0');
            QHostAddress sender;
            quint16 senderPort = 0;
            socket.readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
            // The server asked, answering this question: nothing else counts.
            if (senderPort == *port && sender.isEqual(*address, QHostAddress::ConvertV4MappedToIPv4))
                info = ServerStatus::parseStatusResponse(datagram, challenge);
        }
    }
    const QString where = address->toString() + u':' + QString::number(*port);
    if (!info) {
        run.err << "fragkit-cli: no answer from " << where << " within " << timeout << " seconds" << Qt::endl;
        return Cli::kFailed;
    }
    const QMap<QString, QString> &keys = info->keys;
    if (parser.isSet(json)) {
        QJsonObject infoObject;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            infoObject.insert(it.key(), it.value());
        QJsonArray players;
        for (const ServerStatus::StatusPlayer &p : info->players)
            players.append(QJsonObject{{u"name"_s, Rcon::withoutColours(p.name)},
                                       {u"name_raw"_s, p.name},
                                       {u"score"_s, p.score},
                                       {u"ping"_s, p.ping}});
        run.out << QString::fromUtf8(QJsonDocument(QJsonObject{{u"address"_s, where},
                                                               {u"info"_s, infoObject},
                                                               {u"players"_s, players}})
                                         .toJson(QJsonDocument::Compact))
                << Qt::endl;
        return Cli::kOk;
    }
    // The second key is used only when sv_hostname is absent; one that is present but empty prints
    // an empty name.
    const QString name = keys.value(u"sv_hostname"_s, keys.value(u"hostname"_s));
    run.out << "name: " << shown(name) << Qt::endl
            << "map: " << shown(keys.value(u"mapname"_s)) << Qt::endl
            << "gametype: " << shown(ServerStatus::gametypeName(keys.value(u"g_gametype"_s))) << Qt::endl
            << "players: " << info->players.size() << '/' << shown(keys.value(u"sv_maxclients"_s))
            << Qt::endl;
    // Score and ping are right-aligned to 5 and 4 characters. The name is streamed after the arg()
    // calls, so a "%1" inside it is not taken for a placeholder.
    for (const ServerStatus::StatusPlayer &p : info->players)
        run.out << QStringLiteral("%1 %2  ").arg(p.score, 5).arg(p.ping, 4) << shown(p.name) << Qt::endl;
    return Cli::kOk;
}

} // namespace

Cli::Command queryCommand()
{
    return {u"query"_s, u"ask a server who is on and what it plays, as a game browser does"_s, query};
}
