// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/GameLog.h"

#include "platform/FileSafety.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace GameLog {

namespace {

constexpr qint64 kLastSecond = std::numeric_limits<int>::max() / 1000;

// The whole number at the start of text (after blanks); text keeps the rest.
// Read several times on every line: always inlined.
Q_ALWAYS_INLINE std::optional<int> leadingNumber(QByteArrayView &text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const char *const digits = p;
    int value = 0;
    while (p < end && unsigned(*p - '0') < 10 && p - digits < 9)
        value = value * 10 + (*p++ - '0');
    if (p == digits)
        return std::nullopt;
    text = QByteArrayView(p, end - p);
    return negative ? -value : value;
}

// Whether word is the literal: a comparison the compiler writes out, for the
// words every line is told apart by.
template <std::size_t N> Q_ALWAYS_INLINE bool is(QByteArrayView word, const char (&literal)[N])
{
    return word.size() == qsizetype(N - 1) && std::memcmp(word.data(), literal, N - 1) == 0;
}

QString withoutColours(QStringView name)
{
    QString plain;
    plain.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'^' && i + 1 < name.size() && name[i + 1] != u'^') {
            ++i;
            continue;
        }
        plain += name[i];
    }
    return plain;
}

// The value of key in a "\key\value\key\value" text.
QByteArrayView infoValue(QByteArrayView info, QByteArrayView key)
{
    qsizetype i = info.startsWith('\\') ? 1 : 0;
    while (i < info.size()) {
        qsizetype end = info.indexOf('\\', i);
        if (end < 0)
            end = info.size();
        const QByteArrayView k = info.sliced(i, end - i);
        qsizetype valueEnd = end < info.size() ? info.indexOf('\\', end + 1) : -1;
        if (valueEnd < 0)
            valueEnd = info.size();
        const QByteArrayView v =
            end < info.size() ? info.sliced(end + 1, valueEnd - end - 1) : QByteArrayView();
        if (k == key)
            return v;
        i = valueEnd + 1;
    }
    return {};
}

QString text(QByteArrayView bytes)
{
    // Logs are written in the game's 8-bit text; names keep every byte.
    return QString::fromLatin1(bytes.data(), bytes.size());
}

} // namespace

QString plainName(QStringView name)
{
    return withoutColours(name);
}

Totals totalsOf(const std::deque<Game> &games)
{
    Totals totals;
    for (const Game &game : games) {
        MapTotal &map = totals.maps[game.map];
        ++map.games;
        for (const Player &p : game.players) {
            map.players.insert(p.key);
            PlayerTotal &t = totals.players[p.key];
            t.name = p.name;
            t.frags += p.frags;
            t.deaths += p.deaths;
            t.suicides += p.suicides;
            ++t.games;
            for (auto it = p.killsByWeapon.cbegin(); it != p.killsByWeapon.cend(); ++it)
                t.weapons[it.key()] += it.value();
        }
    }
    return totals;
}

QString gametypeName(int number)
{
    static const char *const names[] = {
        "Free For All",      "Tournament",        "Single Player", "Team Deathmatch", "Capture the Flag",
        "One Flag CTF",      "Overload",          "Harvester",     "Elimination",     "CTF Elimination",
        "Last Man Standing", "Double Domination", "Domination"};
    if (number >= 0 && number < int(std::size(names)))
        return QString::fromLatin1(names[number]);
    return u"gametype %1"_s.arg(number);
}

const Player *Game::winner() const
{
    const Player *best = nullptr;
    for (const Player &p : players) {
        const int mine = p.score.value_or(p.frags);
        if (!best || mine > best->score.value_or(best->frags))
            best = &p;
    }
    return best;
}

Reader::Reader(int mostGames, int mostPlayers)
    : m_mostGames(std::max(1, mostGames))
    , m_mostPlayers(std::max(1, mostPlayers))
{
    // -1 in every slot: all bits set, written as the bytes they are.
    std::memset(m_slots.data(), 0xff, sizeof m_slots);
    std::memset(m_joinedAt.data(), 0xff, sizeof m_joinedAt);
}

void Reader::takeSlot(std::size_t slot)
{
    if (!m_listed[slot]) {
        m_listed[slot] = true;
        m_used.push_back(int(slot));
    }
}

void Reader::clearSlots()
{
    for (const int slot : m_used) {
        m_slots[std::size_t(slot)] = -1;
        m_joinedAt[std::size_t(slot)] = -1;
        m_listed[std::size_t(slot)] = false;
    }
    m_used.clear();
}

void Reader::feed(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView piece = end < 0 ? bytes : bytes.first(end);
        if (end >= 0 && m_partial.isEmpty() && !m_skipping) {
            // A whole line in this piece: read in place, cut as the game cuts it.
            QByteArrayView whole = piece.first(std::min(piece.size(), kLongestLine));
            if (whole.endsWith('\r'))
                whole.chop(1);
            line(whole);
            bytes = bytes.sliced(end + 1);
            continue;
        }
        if (!m_skipping) {
            const qsizetype room = kLongestLine - m_partial.size();
            m_partial.append(piece.first(std::min(room, piece.size())));
            if (piece.size() > room)
                m_skipping = true; // cut as the game cuts it
        }
        if (end < 0)
            return;
        bytes = bytes.sliced(end + 1);
        QByteArrayView whole = m_partial;
        if (whole.endsWith('\r'))
            whole.chop(1);
        line(whole);
        // Emptied, its room kept for the next cut line: a log fed in small
        // pieces would otherwise allocate for each of its lines.
        m_partial.resize(0);
        m_skipping = false;
    }
}

void Reader::finish()
{
    if (!m_partial.isEmpty())
        line(m_partial);
    m_partial.clear();
    m_skipping = false;
}

const QString &Reader::shared(QByteArrayView bytes)
{
    // A server knows a few dozen means of death and awards: each is made a
    // text once, which the players' counts and lists share.
    const auto it = m_shared.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
    if (it != m_shared.cend())
        return *it;
    if (m_shared.size() > 256) {
        m_shared.clear();
        m_meansByNumber.fill({});
    }
    return *m_shared.insert(bytes.toByteArray(), text(bytes));
}

const QString &Reader::meansOfKill(QByteArrayView args)
{
    // "N: A killed B by MOD_X": the number names the means, the text after the
    // last " by " is what counts. A line that ends as the last one of its number
    // did has the same means, without a search.
    QByteArrayView rest = args;
    const auto number = leadingNumber(rest);
    MeansOfNumber *known =
        number && *number >= 0 && *number < int(m_meansByNumber.size()) ? &m_meansByNumber[std::size_t(*number)] : nullptr;
    if (known && !known->ending.isEmpty() && args.endsWith(known->ending))
        return known->means;
    const qsizetype by = args.lastIndexOf(" by ");
    const QByteArrayView name = by < 0 ? QByteArrayView() : args.sliced(by + 4).trimmed();
    const QString &means = shared(name);
    if (!known)
        return means;
    known->ending = " by " + name.toByteArray();
    known->means = means;
    return known->means;
}

Player *Reader::playerOf(int slot)
{
    if (!m_inGame || m_games.empty())
        return nullptr;
    if (slot < 0 || slot >= kSlots || m_slots[std::size_t(slot)] < 0)
        return nullptr;
    return &m_games.back().players[m_slots[std::size_t(slot)]];
}

void Reader::leave(int slot)
{
    if (Player *p = playerOf(slot))
        p->secondsPlayed = int(std::min<qint64>(
            qint64(p->secondsPlayed) + std::max(0, m_time - m_joinedAt[std::size_t(slot)]), kLastSecond));
    if (slot >= 0 && slot < kSlots) {
        m_slots[std::size_t(slot)] = -1;
        m_joinedAt[std::size_t(slot)] = -1;
    }
}

void Reader::startGame(QByteArrayView info)
{
    if (m_inGame)
        endGame(); // the last one had no "ShutdownGame:": the server was killed
    Game game;
    game.map = text(infoValue(info, "mapname"));
    QByteArrayView type = infoValue(info, "g_gametype");
    const auto number = leadingNumber(type);
    game.gametype = number ? gametypeName(*number) : QString();
    game.hostname = text(infoValue(info, "sv_hostname"));
    m_games.push_back(std::move(game));
    while (int(m_games.size()) > m_mostGames)
        m_games.pop_front();
    if (m_games.size() > std::size_t(kFragGames))
        m_games[m_games.size() - kFragGames - 1].frags = {};
    m_inGame = true;
    clearSlots();
}

void Reader::endGame()
{
    if (!m_inGame)
        return;
    for (const int slot : m_used) {
        if (m_slots[std::size_t(slot)] >= 0)
            leave(slot);
    }
    m_games.back().seconds = m_time;
    m_inGame = false;
    if (m_ended && m_games.back().shutdown)
        m_ended(m_games.back());
}

void Reader::line(QByteArrayView textLine)
{
    ++m_lines;
    QByteArrayView rest = textLine;
    // "  0:18 Kill: ...": minutes, two digits of seconds.
    const auto minutes = leadingNumber(rest);
    if (!minutes || rest.size() < 4 || rest[0] != ':') {
        if (!textLine.trimmed().isEmpty())
            ++m_unknown;
        return;
    }
    rest = rest.sliced(1);
    const auto seconds = leadingNumber(rest);
    if (!seconds) {
        ++m_unknown;
        return;
    }
    rest = rest.trimmed();
    // The line of dashes around a game belongs to none: its time is the next game's.
    if (is(rest.first(std::min<qsizetype>(rest.size(), 6)), "------"))
        return;
    const qsizetype colon = rest.indexOf(':');
    const QByteArrayView word = colon < 0 ? rest : rest.first(colon);
    QByteArrayView args = colon < 0 ? QByteArrayView() : rest.sliced(colon + 1);
    // A game the server never shut down ends at its own last line, before the clock restarts.
    if (is(word, "InitGame") && m_inGame)
        endGame();
    // The game's clock counts milliseconds since its map started in an int: a
    // time outside that, before the start or past its end, is read as the nearest end.
    m_time = int(std::clamp<qint64>(qint64(*minutes) * 60 + *seconds, 0, kLastSecond));
    if (m_inGame)
        m_games.back().seconds = m_time;
    // The commonest line by far tells nothing here.
    if (is(word, "Item"))
        return;

    if (is(word, "InitGame")) {
        startGame(args.trimmed());
    } else if (is(word, "ShutdownGame")) {
        if (m_inGame)
            m_games.back().shutdown = true;
        endGame();
    } else if (is(word, "ClientUserinfoChanged")) {
        const auto slot = leadingNumber(args);
        if (!slot || !m_inGame)
            return;
        const QByteArrayView info = args.trimmed();
        const QString name = text(infoValue(info, "n"));
        const QString key = withoutColours(name).toLower();
        QList<Player> &players = m_games.back().players;
        qsizetype index = -1;
        for (qsizetype i = 0; i < players.size(); ++i) {
            if (players[i].key == key) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            if (players.size() >= m_mostPlayers)
                return;
            Player player;
            player.key = key;
            players.append(player);
            index = players.size() - 1;
        }
        players[index].name = name;
        players[index].bot = !infoValue(info, "skill").isEmpty();
        // A name change carries the time played over to the new name.
        if (*slot < 0 || *slot >= kSlots)
            return;
        const std::size_t at = std::size_t(*slot);
        if (m_slots[at] >= 0 && m_slots[at] != index)
            leave(*slot);
        takeSlot(at);
        if (m_joinedAt[at] < 0)
            m_joinedAt[at] = m_time;
        m_slots[at] = int(index);
    } else if (is(word, "ClientDisconnect")) {
        if (const auto slot = leadingNumber(args))
            leave(*slot);
    } else if (is(word, "Kill")) {
        const auto killer = leadingNumber(args);
        const auto victim = leadingNumber(args);
        if (!killer || !victim || !m_inGame)
            return;
        const QString &means = meansOfKill(args);
        Player *dead = playerOf(*victim);
        if (dead)
            ++dead->deaths;
        if (*killer == kWorld) {
            if (dead)
                ++dead->worldDeaths;
        } else if (*killer == *victim) {
            if (dead)
                ++dead->suicides;
        } else if (Player *winner = playerOf(*killer)) {
            ++winner->frags;
            if (const auto weapon = winner->killsByWeapon.find(means); weapon != winner->killsByWeapon.end())
                ++*weapon;
            else if (winner->killsByWeapon.size() < kMostWeapons)
                winner->killsByWeapon.insert(means, 1);
            if (m_games.back().frags.size() < kMostFrags)
                m_games.back().frags.append({m_time, m_slots[std::size_t(*killer)]});
        }
    } else if (is(word, "Exit")) {
        if (m_inGame)
            m_games.back().endReason = text(args.trimmed());
    } else if (is(word, "score")) {
        // "score: 12  ping: 50  client: 3 NAME"
        QByteArrayView s = args;
        const auto score = leadingNumber(s);
        const qsizetype pingAt = s.indexOf("ping:");
        const qsizetype clientAt = s.indexOf("client:");
        if (!score || pingAt < 0 || clientAt < 0)
            return;
        QByteArrayView p = s.sliced(pingAt + 5);
        QByteArrayView c = s.sliced(clientAt + 7);
        const auto ping = leadingNumber(p);
        const auto slot = leadingNumber(c);
        if (Player *player = slot ? playerOf(*slot) : nullptr) {
            player->score = *score;
            player->ping = ping;
        }
    } else if (is(word, "Award")) {
        // OpenArena: "Award: 2 3: NAME gained the EXCELLENT award!". The award is
        // read from the end: the player's name may hold the same words.
        const auto slot = leadingNumber(args);
        const qsizetype to = args.lastIndexOf(" award!");
        const qsizetype from = to < 0 ? -1 : args.first(to).lastIndexOf("gained the ");
        if (Player *player = slot ? playerOf(*slot) : nullptr;
            player && from >= 0 && to > from + 11 && player->awards.size() < kMostAwards)
            player->awards.append(shared(args.sliced(from + 11, to - from - 11)));
    } else if (!(is(word, "ClientConnect") || is(word, "ClientBegin") || is(word, "Item") || is(word, "say") ||
                 is(word, "sayteam") || is(word, "tell") || is(word, "red") || is(word, "Warmup") || is(word, "Info") ||
                 is(word, "Playerstore") || is(word, "Challenge") || is(word, "CTF") || is(word, "PlayerScore"))) {
        ++m_unknown;
    }
}

QStringList rotatedLogs(const QString &path)
{
    QStringList logs;
    for (int i = 5; i >= 1; --i) {
        const QString rotated = path + u'.' + QString::number(i);
        if (QFileInfo(rotated).isFile())
            logs.append(rotated);
    }
    logs.append(path);
    return logs;
}

bool rotate(const QString &path, QString *error)
{
    auto fail = [&](const QString &from) {
        if (error)
            *error = from + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    for (int i = kRotatedCopies - 1; i >= 1; --i) {
        const QString from = path + u'.' + QString::number(i);
        if (QFileInfo::exists(from) &&
            ::rename(QFile::encodeName(from).constData(),
                     QFile::encodeName(path + u'.' + QString::number(i + 1)).constData()) != 0)
            return fail(from);
    }
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(path + u".1"_s).constData()) != 0)
        return fail(path);
    return true;
}

void ConsoleWatch::line(QByteArrayView text)
{
    const QByteArrayView trimmed = text.trimmed();
    if (m_next) {
        // The first entry of the path: a folder, not an archive "(N files)".
        if (!trimmed.isEmpty()) {
            const QString folder = QString::fromLocal8Bit(trimmed.data(), trimmed.size());
            if (!trimmed.endsWith("files)") && QFileInfo(folder).isAbsolute())
                m_folder = folder;
            m_next = false;
        }
        return;
    }
    // The whole line, as the engine prints it: a player's chat is printed after
    // a prefix of its own ("say: NAME: "), so it cannot pose as the engine.
    const QByteArray lower = QByteArray(trimmed.data(), trimmed.size()).toLower();
    if (lower == "we are looking in the current search path:" || lower == "current search path:")
        m_next = true;
}

Follower::Follower(QString path)
    : m_path(std::move(path))
{
}

bool Follower::readFrom(const QString &path, qint64 from, Reader &reader, qint64 *end, QString *error)
{
    QFile file(path);
    if (const auto problem = FileSafety::openRegular(file)) {
        if (error)
            *error = problem->description;
        return false;
    }
    if (!file.seek(from))
        return false;
    while (true) {
        const QByteArray chunk = file.read(qint64(1) << 20);
        if (chunk.isEmpty())
            break;
        reader.feed(chunk);
    }
    *end = file.pos();
    return true;
}

void Follower::setPosition(qint64 offset)
{
    struct stat now
    {};
    if (::stat(QFile::encodeName(m_path).constData(), &now) != 0)
        return;
    m_inode = quint64(now.st_ino);
    m_known = true;
    m_offset = offset;
}

bool Follower::readNew(Reader &reader, QString *error)
{
    struct stat now
    {};
    if (::stat(QFile::encodeName(m_path).constData(), &now) != 0)
        return true; // no log yet
    if (m_known && quint64(now.st_ino) != m_inode) {
        // Rotated: the rest of the old log is in NAME.1, if that is it.
        struct stat old
        {};
        const QString first = m_path + u".1"_s;
        qint64 ignored = 0;
        if (::stat(QFile::encodeName(first).constData(), &old) == 0 && quint64(old.st_ino) == m_inode)
            readFrom(first, m_offset, reader, &ignored, error);
        m_offset = 0;
    } else if (qint64(now.st_size) < m_offset) {
        m_offset = 0; // truncated: it starts again
    }
    m_inode = quint64(now.st_ino);
    m_known = true;
    return readFrom(m_path, m_offset, reader, &m_offset, error);
}

} // namespace GameLog
