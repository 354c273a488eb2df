// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// The log a game server writes of its games (g_log, "games.log"), read into
// games and players. What it keeps is bounded by the number of games and
// players, never by the size of the log; a log is fed in pieces as it grows.
namespace GameLog {

// The game's longest line; anything beyond is cut, as the game cuts it.
constexpr qsizetype kLongestLine = 1024;
// The killer number of the world (falling, lava, a crusher).
constexpr int kWorld = 1022;
// The frags of one game kept with their time, for its chart: of the last
// kFragGames games only, so that they cost a few megabytes at the most.
constexpr int kMostFrags = 5000;
constexpr int kFragGames = 100;
// What one player of one game keeps, however long the game's log: the game
// knows some thirty means of death and a handful of awards, so a log with more
// was not written by it.
constexpr int kMostWeapons = 64;
constexpr int kMostAwards = 1000;

struct Player
{
    QString name; // as shown, colour codes kept: the last name it used
    QString key;  // without colour codes, lower case: what the games are grouped by
    bool bot = false;
    int frags = 0;
    int deaths = 0;
    int suicides = 0;
    int worldDeaths = 0;
    QMap<QString, int> killsByWeapon; // "MOD_ROCKET" and the like; at most kMostWeapons of them
    int secondsPlayed = 0;
    std::optional<int> score;
    std::optional<int> ping;
    QStringList awards; // as won, at most kMostAwards
};

struct Game
{
    QString map;
    QString gametype; // by name, from g_gametype
    QString hostname;
    QString endReason;     // "Fraglimit hit." ...; empty when the log gave none
    bool shutdown = false; // ended by "ShutdownGame:"; false when the server was killed or it still runs
    int seconds = 0;       // the time of the game's last line
    QList<Player> players;
    // Each frag as it happened: the time and the index of the player in players.
    struct Frag
    {
        int seconds = 0;
        int player = 0;
    };
    QList<Frag> frags; // at most kMostFrags, and none for games older than the last kFragGames

    // The player with the best score (else the most frags); nothing for an empty game.
    const Player *winner() const;
};

// A name as players read it: without its colour codes ("^1").
QString plainName(QStringView name);

// The games summed up: each player (by key) over every game, and each map.
struct PlayerTotal
{
    QString name; // as last seen
    int frags = 0, deaths = 0, suicides = 0, games = 0;
    QMap<QString, int> weapons; // kills by means
};
struct MapTotal
{
    int games = 0;
    QSet<QString> players; // keys
};
struct Totals
{
    QMap<QString, PlayerTotal> players;
    QMap<QString, MapTotal> maps;
};
Totals totalsOf(const std::deque<Game> &games);

// The gametype of a g_gametype number, by name.
QString gametypeName(int number);

class Reader
{
public:
    explicit Reader(int mostGames = 1000, int mostPlayers = 256);

    // The next bytes of the log; whole lines are read, a cut one waits for its end.
    void feed(QByteArrayView bytes);
    // The log ended: a last line without its line end is read too.
    void finish();

    const std::deque<Game> &games() const { return m_games; }
    qint64 lines() const { return m_lines; }
    qint64 unknownLines() const { return m_unknown; }
    // Called with each game when its "ShutdownGame:" is read.
    void setGameEnded(std::function<void(const Game &)> ended) { m_ended = std::move(ended); }

private:
    void line(QByteArrayView text);
    void startGame(QByteArrayView info);
    void endGame();
    Player *playerOf(int slot);
    void leave(int slot);
    const QString &shared(QByteArrayView bytes);
    const QString &meansOfKill(QByteArrayView args);

    int m_mostGames;
    int m_mostPlayers;
    std::deque<Game> m_games;
    bool m_inGame = false;
    int m_time = 0;
    QByteArray m_partial;
    bool m_skipping = false; // the rest of a line longer than the game writes
    // By client number (the game has at most 64; the world is 1022): the index
    // of its player in the game and the time it joined, -1 for none.
    static constexpr int kSlots = 1024;
    std::array<int, kSlots> m_slots;
    std::array<int, kSlots> m_joinedAt;
    // The slots given a player since they were last cleared, each once: a new
    // game clears those alone, however many "InitGame:" lines a log holds.
    std::array<bool, kSlots> m_listed{};
    std::vector<int> m_used;
    void takeSlot(std::size_t slot);
    void clearSlots();
    qint64 m_lines = 0;
    qint64 m_unknown = 0;
    std::function<void(const Game &)> m_ended;
    QHash<QByteArray, QString> m_shared;
    // The means of death by the number of the "Kill:" line: how its last line
    // ended (" by MOD_X"), and that means.
    struct MeansOfNumber
    {
        QByteArray ending;
        QString means;
    };
    std::array<MeansOfNumber, 64> m_meansByNumber;
};

// A log file read as it grows: from where the last read stopped; a file
// truncated is read again from its start, and one rotated away (moved to
// "NAME.1") is finished before the new one is begun.
class Follower
{
public:
    explicit Follower(QString path);
    // Feeds what the log gained since the last call; false with the reason
    // when the file cannot be read (a missing log is no error: nothing yet).
    bool readNew(Reader &reader, QString *error = nullptr);
    // The log was read up to offset elsewhere: follow on from there.
    void setPosition(qint64 offset);

private:
    bool readFrom(const QString &path, qint64 from, Reader &reader, qint64 *end, QString *error);

    QString m_path;
    qint64 m_offset = 0;
    quint64 m_inode = 0;
    bool m_known = false;
};

// The logs of a server in the order they were written: NAME.5 ... NAME.1, NAME.
QStringList rotatedLogs(const QString &path);

// The copies a rotation keeps: NAME.1 to NAME.5.
constexpr int kRotatedCopies = 5;
// Moves NAME to NAME.1 (NAME.1 to NAME.2 ..., the oldest copy dropped). False
// with the reason when a move failed; the log is then left where it was.
bool rotate(const QString &path, QString *error = nullptr);

// Where the server writes its files, from its console output: the engine
// prints its search path at every start, the writable folder of the game
// (home path and MOD) first ("We are looking in the current search path:").
class ConsoleWatch
{
public:
    void line(QByteArrayView text);
    // The folder, once the server said it; empty before.
    QString folder() const { return m_folder; }

private:
    bool m_next = false;
    QString m_folder;
};

} // namespace GameLog
