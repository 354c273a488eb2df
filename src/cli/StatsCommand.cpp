// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "platform/EndSignals.h"
#include "stats/GameLog.h"
#include "stats/LogOfSetup.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Prints frag statistics from a game server's log, as tables or as one JSON object, and can then
// go on following the log. The arguments become a list of log files, each fed through its own
// Follower into one shared Reader, and the totals are built from the games that reader holds. For
// following, the same reader and the Follower of the last log pass to followOn(), so what was
// parsed so far is kept. The report is printed first and the games that end later come after it.
const QString kHelp =
    uR"(Usage: fragkit-cli stats [DOCUMENT | LOG...] [--json] [--games N] [--player NAME] [--follow]

Who fragged whom: reads the log a server writes of its games (its g_log,
"games.log" in the MOD folder of its home path) and prints the players over
all games (frags, deaths, their ratio, suicides, favourite weapon, games
played), the last games with their winner, and the maps by games and players.
Given a DOCUMENT, the log of that setup's server is read (its rotated copies
"games.log.1" to ".5" first), in the folder the server named at its last start
from here (launch), else in fs_homepath (default ~/.q3a) and fs_game; given LOG
files, those, in order.

Options:
  --json          one JSON object, for monitoring
  --games N       the last N games (default 10)
  --player NAME   only this player (compared without colour codes or case)
  --follow        then follow the log as the server writes it and print each
                  game as it ends (with --json, one object a line), until
                  stopped (Ctrl+C, SIGTERM); a log truncated or rotated is noticed

Exit codes: 0 done, 1 the log cannot be read or the setup writes none,
2 wrong usage, 3 the document cannot be read.
)"_s;

using Total = GameLog::PlayerTotal;

// The comparison is strict and the map runs in key order, so a tie goes to the name that sorts
// first: Railgun 5 and Shotgun 5 give Railgun. An empty map gives an empty string.
QString favourite(const QMap<QString, int> &weapons)
{
    QString best;
    int most = 0;
    for (auto it = weapons.cbegin(); it != weapons.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

// Without deaths the frags themselves stand as the ratio, which avoids a division by zero: 7 and 0
// give 7, while 7 and 2 give 3.50. The cast keeps the division from dropping the fraction.
QString ratio(int frags, int deaths)
{
    return deaths == 0 ? QString::number(frags) : QString::number(double(frags) / deaths, 'f', 2);
}

// Reads what the log gains, a game printed as it ends, until a signal to end comes.
int followOn(Cli::Run &run, GameLog::Reader &reader, GameLog::Follower &follower, bool json)
{
    // The report may still sit in the stream's buffer; it has to go out before a wait that has no
    // set end.
    run.out.flush();
    // Set only after the earlier games were read, so those are not printed again. The callback
    // refers to this function's own json parameter, so the reader must not be fed after the
    // function returns; stats() returns right after it.
    reader.setGameEnded([&](const GameLog::Game &game) {
        const GameLog::Player *winner = game.winner();
        if (json) {
            // A player without a score gets null here, so each player object has the same keys;
            // the report in stats() leaves the key out instead.
            QJsonArray players;
            for (const GameLog::Player &p : game.players)
                players.append(QJsonObject{{u"name"_s, p.name},
                                           {u"frags"_s, p.frags},
                                           {u"deaths"_s, p.deaths},
                                           {u"score"_s, p.score ? QJsonValue(*p.score) : QJsonValue()}});
            // The compact form keeps a game on one line, so a consumer can split the stream at
            // line ends.
            run.out << QJsonDocument(QJsonObject{{u"map"_s, game.map},
                                                 {u"gametype"_s, game.gametype},
                                                 {u"ended"_s, game.endReason},
                                                 {u"winner"_s, winner ? winner->name : QString()},
                                                 {u"players"_s, players}})
                           .toJson(QJsonDocument::Compact)
                    << Qt::endl;
        } else {
            run.out << "game over: " << Cli::printable(game.map) << "  " << game.gametype << "  "
                    << (winner ? u"won by "_s + Cli::printable(winner->name) : u"no players"_s) << "  "
                    << Cli::printable(game.endReason) << Qt::endl;
        }
    });
    QEventLoop loop;
    EndSignals signals;
    QObject::connect(&signals, &EndSignals::received, &loop, &QEventLoop::quit);
    QTimer poll;
    // A failed read is reported and the timer runs on, so a log that is gone for a moment does not
    // end the following. While the failure lasts, the message comes again with each tick, twice a
    // second.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        QString error;
        if (!follower.readNew(reader, &error))
            run.err << "fragkit-cli: the log cannot be read: " << error << Qt::endl;
    });
    poll.start(500);
    loop.exec();
    // A signal is the expected way to stop, so it counts as success.
    return Cli::kOk;
}

int stats(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption json(u"json"_s);
    const QCommandLineOption gamesOption(u"games"_s, QString(), u"N"_s, u"10"_s);
    const QCommandLineOption playerOption(u"player"_s, QString(), u"NAME"_s);
    const QCommandLineOption follow(u"follow"_s);
    parser.addOptions({json, gamesOption, playerOption, follow});
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    bool ok = false;
    // ok is false for text and for numbers beyond the range of int. 0 is accepted and lists no
    // games, while the totals still cover them all.
    const int lastGames = parser.value(gamesOption).toInt(&ok);
    if (!ok || lastGames < 0)
        return Cli::usageError(run.err, u"--games takes a whole number"_s);
    QStringList logs = parser.positionalArguments();
    if (logs.isEmpty())
        return Cli::usageError(run.err, u"stats takes a DOCUMENT or LOG files"_s);

    // A setup: its server's log, where the game writes it.
    if (logs.size() == 1 && (!Cli::isPath(logs[0]) || !NotADocument(logs[0]))) {
        // Reached when the single operand is not a path, or is a path that NotADocument() has no
        // objection to. That includes a file it could not open, so readDocument() reports the
        // failure. Two or more operands are taken as logs without this test.
        ConfigDocument document;
        QString path;
        if (const int code = Cli::readDocument(run, logs[0], document, &path); code != Cli::kOk)
            return code;
        // An empty name means that the setup asks for no log, which only a change to the setup can
        // cure. A name whose file is absent means that the server has not written it yet. The two
        // cases therefore get different messages.
        const GameLog::SetupLog log = GameLog::logOfSetup(document, run.programFolder());
        if (log.name.isEmpty()) {
            run.err << "fragkit-cli: the setup writes no log: set the cvar g_log (fragkit-cli set \"" << logs[0]
                    << "\" g_log games.log)" << Qt::endl;
            return Cli::kFailed;
        }
        const QString file = log.path;
        if (!QFileInfo::exists(file)) {
            run.err << "fragkit-cli: there is no log " << file << " yet (the server writes it as it plays)"
                    << Qt::endl;
            return Cli::kFailed;
        }
        // The current log has to come last in this list, because --follow goes on with the last
        // entry.
        logs = GameLog::rotatedLogs(file);
    }

    // One reader takes in all the logs, so the totals run across files.
    GameLog::Reader reader;
    std::unique_ptr<GameLog::Follower> last;
    for (const QString &log : std::as_const(logs)) {
        // Each round replaces the follower before it, so after the loop this is the one for the
        // last log.
        last = std::make_unique<GameLog::Follower>(log);
        QString error;
        // A missing file is caught before readNew() runs and leaves error empty, which is why the
        // message adds the reason only when there is one.
        if (!QFileInfo::exists(log) || !last->readNew(reader, &error)) {
            run.err << "fragkit-cli: " << log << " cannot be read"
                    << (error.isEmpty() ? QString() : u": "_s + error) << Qt::endl;
            return Cli::kFailed;
        }
        // Under --follow the reader is fed further after the report, so it is not told to finish;
        // a game still being played stays open until its end is read.
        if (!parser.isSet(follow))
            reader.finish();
    }

    // Lower-cased once for the comparison below. Colour codes are taken off the logged name but
    // not off this text: a player logged as ^1Bob is found by BOB.
    const QString only = parser.value(playerOption).toLower();
    const GameLog::Totals totals = GameLog::totalsOf(reader.games());
    const auto &maps = totals.maps;
    // The filter applies to this list only; the games and maps are shown for all players.
    QList<Total> players;
    for (const Total &t : totals.players) {
        if (only.isEmpty() || GameLog::plainName(t.name).toLower() == only)
            players.append(t);
    }
    // A stable sort keeps the order of totalsOf() among players with equal frags.
    std::stable_sort(players.begin(), players.end(),
                     [](const Total &a, const Total &b) { return a.frags > b.frags; });
    const auto &games = reader.games();
    // The subtraction is done in signed numbers, since an unsigned one would wrap when there are
    // fewer games than asked for. With 4 games and a limit of 10, 4 - 10 = -6 is raised to 0; with
    // 25 games the start is 15, and games 15 to 24 are shown.
    const qsizetype firstShown = std::max<qsizetype>(0, qsizetype(games.size()) - lastGames);

    if (parser.isSet(json)) {
        QJsonArray playerArray;
        for (const Total &t : players) {
            QJsonObject weapons;
            for (auto it = t.weapons.cbegin(); it != t.weapons.cend(); ++it)
                weapons.insert(it.key(), it.value());
            playerArray.append(QJsonObject{{u"name"_s, t.name},
                                           {u"frags"_s, t.frags},
                                           {u"deaths"_s, t.deaths},
                                           {u"suicides"_s, t.suicides},
                                           {u"games"_s, t.games},
                                           {u"weapons"_s, weapons},
                                           {u"favourite_weapon"_s, favourite(t.weapons)}});
        }
        QJsonArray gameArray;
        for (qsizetype i = firstShown; i < qsizetype(games.size()); ++i) {
            const GameLog::Game &g = games[std::size_t(i)];
            QJsonArray scores;
            for (const GameLog::Player &p : g.players) {
                QJsonObject kills;
                for (auto it = p.killsByWeapon.cbegin(); it != p.killsByWeapon.cend(); ++it)
                    kills.insert(it.key(), it.value());
                QJsonObject player{{u"name"_s, p.name},
                                   {u"bot"_s, p.bot},
                                   {u"frags"_s, p.frags},
                                   {u"deaths"_s, p.deaths},
                                   {u"suicides"_s, p.suicides},
                                   {u"world_deaths"_s, p.worldDeaths},
                                   {u"kills_by_weapon"_s, kills},
                                   {u"seconds"_s, p.secondsPlayed},
                                   {u"awards"_s, QJsonArray::fromStringList(p.awards)}};
                // Score and ping are optional. A missing one is left out, because a 0 would read
                // as a real value.
                if (p.score)
                    player.insert(u"score"_s, *p.score);
                if (p.ping)
                    player.insert(u"ping"_s, *p.ping);
                scores.append(player);
            }
            // There may be no winner; the name is then an empty string, so the key is still
            // present.
            const GameLog::Player *winner = g.winner();
            gameArray.append(QJsonObject{{u"map"_s, g.map},
                                         {u"gametype"_s, g.gametype},
                                         {u"hostname"_s, g.hostname},
                                         {u"seconds"_s, g.seconds},
                                         {u"ended"_s, g.endReason},
                                         {u"shutdown"_s, g.shutdown},
                                         {u"winner"_s, winner ? winner->name : QString()},
                                         {u"players"_s, scores}});
        }
        QJsonArray mapArray;
        for (auto it = maps.cbegin(); it != maps.cend(); ++it)
            mapArray.append(QJsonObject{
                {u"map"_s, it.key()}, {u"games"_s, it->games}, {u"players"_s, int(it->players.size())}});
        run.out << QJsonDocument(QJsonObject{{u"players"_s, playerArray},
                                             {u"games"_s, gameArray},
                                             {u"maps"_s, mapArray},
                                             {u"lines"_s, reader.lines()},
                                             {u"unknown_lines"_s, reader.unknownLines()}})
                       .toJson(QJsonDocument::Indented);
        // The report above is indented over many lines, while the games that followOn() prints are
        // one object a line. A consumer has to find the end of the first object by its brackets.
        return parser.isSet(follow) ? followOn(run, reader, *last, true) : Cli::kOk;
    }

    run.out << "Players" << Qt::endl;
    // The heading is an ordinary first row, so it is printed even when no player matches.
    QList<QStringList> rows{
        {u"name"_s, u"frags"_s, u"deaths"_s, u"ratio"_s, u"suicides"_s, u"weapon"_s, u"games"_s}};
    for (const Total &t : players)
        rows.append({t.name, QString::number(t.frags), QString::number(t.deaths), ratio(t.frags, t.deaths),
                     QString::number(t.suicides), favourite(t.weapons), QString::number(t.games)});
    Cli::printTable(run.out, rows, u"  "_s);
    run.out << Qt::endl << "Games" << Qt::endl;
    rows = {};
    for (qsizetype i = firstShown; i < qsizetype(games.size()); ++i) {
        const GameLog::Game &g = games[std::size_t(i)];
        const GameLog::Player *winner = g.winner();
        // The log's own reason is preferred. Without one, a game with a recorded shutdown is
        // "ended" and one without is "cut short", as when the log breaks off in the middle of a
        // game.
        rows.append({g.map, g.gametype, winner ? u"won by "_s + winner->name : u"no players"_s,
                     g.endReason.isEmpty() ? (g.shutdown ? u"ended"_s : u"cut short"_s) : g.endReason});
    }
    Cli::printTable(run.out, rows, u"  "_s);
    run.out << Qt::endl << "Maps" << Qt::endl;
    rows = {};
    // The totals were taken over all games read, so neither --games nor --player narrows this
    // table.
    for (auto it = maps.cbegin(); it != maps.cend(); ++it)
        rows.append({it.key(), QString::number(it->games) + u" game(s)"_s,
                     QString::number(it->players.size()) + u" player(s)"_s});
    Cli::printTable(run.out, rows, u"  "_s);
    return parser.isSet(follow) ? followOn(run, reader, *last, false) : Cli::kOk;
}

} // namespace

Cli::Command statsCommand()
{
    return {u"stats"_s, u"who fragged whom: the players, games and maps of a server's log"_s, stats};
}
