// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/GameLog.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

// The start of a game on oa_dm1 with game type 0, which dump() shows as "Free For All". Tests make
// other games by replacing text in it, so "oa_dm1" and "g_gametype\\0" must stay findable. The
// dashed line belongs to a normal log and must not count as unknown.
const QByteArray kInit =
    "  0:00 ------------------------------------------------------------\n"
    "  0:00 InitGame: \\sv_hostname\\My ^1Server\\g_gametype\\0\\mapname\\oa_dm1\\fraglimit\\20\n";

// Ends every line with a newline, the last one included, so that no row leaves its final line
// incomplete.
QByteArray join(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + '\n';
    return out;
}

// Every game as "map|gametype|end|shut down or not|seconds", then a line per
// player "name: frags/deaths/suicides/world; weapon=kills,...; seconds; score",
// and "; award,..." when it won any.
QStringList dump(const GameLog::Reader &reader)
{
    QStringList lines;
    for (const GameLog::Game &g : reader.games()) {
        lines.append(QStringList{g.map, g.gametype, g.endReason, g.shutdown ? "shutdown" : "cut",
                                 QString::number(g.seconds)}
                         .join('|'));
        for (const GameLog::Player &p : g.players) {
            // The expected texts rely on the weapons coming in key order: MOD_PLASMA is listed
            // before MOD_ROCKET even where the rocket kills came first.
            QStringList weapons;
            for (auto it = p.killsByWeapon.cbegin(); it != p.killsByWeapon.cend(); ++it)
                weapons.append(it.key() + '=' + QString::number(it.value()));
            // A player without a score line shows "-", which keeps a missing score apart from a
            // score of 0.
            lines.append(QStringLiteral("  %1%2: %3/%4/%5/%6; %7; %8s; %9")
                             .arg(p.name, p.bot ? "(bot)" : "")
                             .arg(p.frags)
                             .arg(p.deaths)
                             .arg(p.suicides)
                             .arg(p.worldDeaths)
                             .arg(weapons.join(','))
                             .arg(p.secondsPlayed)
                             .arg(p.score ? QString::number(*p.score) : "-") +
                         (p.awards.isEmpty() ? QString() : "; " + p.awards.join(',')));
        }
    }
    return lines;
}

} // namespace

// Feeds server logs, mostly written out in the tests, to GameLog's reader and compares the games
// it builds. dump() turns a reader's games into lines of text, so a whole result can be compared
// at once. The other tests cover what surrounds the reading: finding the server's folder from its
// console output, rotating old logs, the limits on what is kept, and following a log while it
// grows. The reader and the follower keep state between calls, so the order of the feeds matters.
class TstGameLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a log, the dump() expected of it and the number of lines the reader should
    // not recognise. Times played run from a client's arrival to the end of the game.
    void readsTheFactsOfTheLog_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QStringList>("games");
        QTest::addColumn<int>("unknown");
        // Two clients shared by the rows. Client 0 arrives at 0:01 and counts as a bot because its
        // info has a skill; client 1 arrives at 0:02 without one. In a game that ends at 0:31 they
        // have therefore played 30 and 29 seconds.
        const QByteArray two =
            "  0:01 ClientConnect: 0\n"
            "  0:01 ClientUserinfoChanged: 0 n\\The ^2killed one\\t\\0\\model\\sarge\\skill\\3\n"
            "  0:02 ClientConnect: 1\n"
            "  0:02 ClientUserinfoChanged: 1 n\\Grunt\\t\\0\\model\\grunt\n";
        // The name contains "killed", so the text of a Kill line cannot be split at that word. The
        // slot numbers decide: "0 1 7" is killer 0, victim 1 and means 7.
        QTest::newRow("a name with blanks and \"killed\"")
            << kInit + two +
                   join({"  0:10 Kill: 0 1 7: The ^2killed one killed Grunt by MOD_ROCKET_SPLASH",
                         "  0:12 Kill: 1 0 10: Grunt killed The ^2killed one by MOD_RAILGUN",
                         "  0:20 Kill: 0 1 7: The ^2killed one killed Grunt by MOD_ROCKET_SPLASH",
                         "  0:30 Exit: Fraglimit hit.",
                         "  0:30 score: 2  ping: 0  client: 0 The ^2killed one",
                         "  0:30 score: 1  ping: 40  client: 1 Grunt", "  0:31 ShutdownGame:"})
            << QStringList{"oa_dm1|Free For All|Fraglimit hit.|shutdown|31",
                           "  The ^2killed one(bot): 2/1/0/0; MOD_ROCKET_SPLASH=2; 30s; 2",
                           "  Grunt: 1/2/0/0; MOD_RAILGUN=1; 29s; 1"}
            << 0;
        // Killer 1022 is the world: Grunt gets a death that also counts as a world death, and
        // nobody gets a frag. With killer and victim both 0, the line is a death and a suicide,
        // again without a frag.
        QTest::newRow("the world, a suicide")
            << kInit + two +
                   join({"  0:05 Kill: 1022 1 22: <world> killed Grunt by MOD_FALLING",
                         "  0:06 Kill: 0 0 20: The ^2killed one killed The ^2killed one by MOD_SUICIDE",
                         "  1:00 ShutdownGame:"})
            << QStringList{"oa_dm1|Free For All||shutdown|60", "  The ^2killed one(bot): 0/1/1/0; ; 59s; -",
                           "  Grunt: 0/1/0/1; ; 58s; -"}
            << 0;
        // A second InitGame closes the first game as "cut" at the last time seen, 0:05, which
        // gives 5 - 1 = 4 and 5 - 2 = 3 seconds. The clock then starts again, and the new game
        // lists just the client named in it. The names x and y match nobody, so the kill is
        // credited by slot.
        QTest::newRow("no ShutdownGame, then a map change")
            << kInit + two + "  0:05 Kill: 0 1 7: x killed y by MOD_GAUNTLET\n" +
                   QByteArray(kInit).replace("oa_dm1", "oa_dm2").replace("g_gametype\\0", "g_gametype\\4") +
                   "  0:00 ClientUserinfoChanged: 1 n\\Grunt\\t\\1\n  0:09 ShutdownGame:\n"
            << QStringList{"oa_dm1|Free For All||cut|5",
                           "  The ^2killed one(bot): 1/0/0/0; MOD_GAUNTLET=1; 4s; -",
                           "  Grunt: 0/1/0/0; ; 3s; -", "oa_dm2|Capture the Flag||shutdown|9",
                           "  Grunt: 0/0/0/0; ; 9s; -"}
            << 0;
        // A new name on the same slot starts a new player. Grunt's time stops at 0:10 after 8
        // seconds, Grunt2 runs from there to 0:20, and the later kill goes to the new entry.
        QTest::newRow("a name changed in mid-game")
            << kInit + two +
                   join({"  0:10 ClientUserinfoChanged: 1 n\\^1Grunt2\\t\\0",
                         "  0:11 Kill: 1 0 3: a killed b by MOD_SHOTGUN", "  0:20 ShutdownGame:"})
            << QStringList{"oa_dm1|Free For All||shutdown|20", "  The ^2killed one(bot): 0/1/0/0; ; 19s; -",
                           "  Grunt: 0/0/0/0; ; 8s; -", "  ^1Grunt2: 1/0/0/0; MOD_SHOTGUN=1; 10s; -"}
            << 0;
        // A means' number is the game's, the text after the last " by " is what counts.
        QTest::newRow("one number, two means; \" by \" in a name")
            << kInit + two +
                   join({"  0:10 Kill: 0 1 7: x killed y by MOD_ROCKET",
                         "  0:11 Kill: 0 1 7: x killed y by MOD_ROCKET_SPLASH",
                         "  0:12 Kill: 0 1 7: x killed y by MOD_ROCKET",
                         "  0:13 Kill: 0 1 8: x killed Guy by the lake by MOD_PLASMA",
                         "  0:14 Kill: 0 1 8: x killed Guy by MOD_PLASMA  ", "  0:20 ShutdownGame:"})
            << QStringList{"oa_dm1|Free For All||shutdown|20",
                           "  The ^2killed one(bot): 5/0/0/0; MOD_PLASMA=2,MOD_ROCKET=2,MOD_ROCKET_SPLASH=1; 19s; -",
                           "  Grunt: 0/5/0/0; ; 18s; -"}
            << 0;
        // OpenArena's "Award: CLIENT AWARD: NAME gained the X award!": the name is a player's to choose.
        QTest::newRow("awards; a name that tells of one")
            << kInit + two +
                   join({"  0:10 Award: 1 1: Grunt gained the EXCELLENT award!",
                         "  0:11 ClientUserinfoChanged: 1 n\\Grunt gained the GOD award! x",
                         "  0:12 Award: 1 2: Grunt gained the GOD award! x gained the IMPRESSIVE award!",
                         "  0:13 Award: 1 2: x gained the  award!", "  0:20 ShutdownGame:"})
            << QStringList{"oa_dm1|Free For All||shutdown|20", "  The ^2killed one(bot): 0/0/0/0; ; 19s; -",
                           "  Grunt: 0/0/0/0; ; 9s; -; EXCELLENT",
                           "  Grunt gained the GOD award! x: 0/0/0/0; ; 9s; -; IMPRESSIVE"}
            << 0;
        // Only Frobnicate is counted as unknown; the overlong chat line is recognised in spite of
        // its length. The carriage return must be dropped, or the weapon would not read as plain
        // MOD_BFG.
        QTest::newRow("a line cut at 1024 bytes, an unknown line, CR LF")
            << kInit + two + "  0:03 say: Grunt: " + QByteArray(3000, 'x') + "\n" +
                   "  0:04 Frobnicate: 12\r\n  0:05 Kill: 0 1 7: a killed b by MOD_BFG\r\n  0:06 "
                   "ShutdownGame:\r\n"
            << QStringList{"oa_dm1|Free For All||shutdown|6",
                           "  The ^2killed one(bot): 1/0/0/0; MOD_BFG=1; 5s; -", "  Grunt: 0/1/0/0; ; 4s; -"}
            << 1;
        // The game's clock holds milliseconds in an int: a time past it, or
        // before the map started, is read as the nearest end of it.
        QTest::newRow("a clock out of the game's range")
            << kInit + two +
                   join({"999999999:00 Kill: 0 1 7: a killed b by MOD_BFG",
                         "-999999999:00 Kill: 0 1 7: a killed b by MOD_BFG", "999999999:59 ShutdownGame:"})
            << QStringList{"oa_dm1|Free For All||shutdown|2147483",
                           "  The ^2killed one(bot): 2/0/0/0; MOD_BFG=2; 2147482s; -",
                           "  Grunt: 0/2/0/0; ; 2147481s; -"}
            << 0;
    }
    // Runs each log through two readers, because a follower may hand over text that stops in the
    // middle of a line.
    void readsTheFactsOfTheLog()
    {
        QFETCH(QByteArray, log);
        QFETCH(QStringList, games);
        QFETCH(int, unknown);
        // Fed whole and fed a few bytes at a time, the same games.
        GameLog::Reader whole;
        whole.feed(log);
        // Closes a game still open at the end of the log, so it must come after the last feed.
        whole.finish();
        QCOMPARE(dump(whole), games);
        QCOMPARE(whole.unknownLines(), qint64(unknown));
        GameLog::Reader pieces;
        // Steps of 7 bytes fall inside lines, and the reader has to hold the incomplete rest until
        // more comes. The last piece is cut to what is left, since sliced() must stay within the
        // data: 16 bytes go in as 7, 7 and 2.
        for (qsizetype i = 0; i < log.size(); i += 7)
            pieces.feed(QByteArrayView(log).sliced(i, std::min<qsizetype>(7, log.size() - i)));
        pieces.finish();
        QCOMPARE(dump(pieces), games);
    }

    // A log the real OpenArena server wrote with two bots: every Kill: line is one death.
    void aRealServersLog()
    {
        const QByteArray log = readBytes(fixture("stats/openarena_bots.log"));
        GameLog::Reader reader;
        reader.feed(log);
        reader.finish();
        QCOMPARE(reader.games().size(), std::size_t(1));
        const GameLog::Game &game = reader.games().front();
        QCOMPARE(game.map, QStringLiteral("oa_dm1"));
        int deaths = 0;
        for (const GameLog::Player &p : game.players) {
            QVERIFY(p.bot);
            deaths += p.deaths;
        }
        // Counts the raw text independently of the reader, so a kill line it skipped or counted
        // twice would show.
        QCOMPARE(deaths, int(log.count("Kill:")));
        // Without this the comparison above would also hold for a log with no kills, as 0 equals
        // 0.
        QVERIFY(deaths > 0);
        QCOMPARE(reader.unknownLines(), qint64(0));
    }

    // The engine names its writable folder first in the search path it prints at a start.
    void whereTheServerWrites()
    {
        // One watcher takes all three groups of lines, so each later check also shows that the
        // folder found first has survived.
        GameLog::ConsoleWatch console;
        for (const char *line :
             {"----- FS_Startup -----", "We are looking in the current search path:", "/srv/home/baseoa",
              "/srv/engine/baseoa", "/srv/engine/baseoa/pak0.pk3 (1042 files)"})
            console.line(line);
        // The first line after the heading is taken; the engine folder and the pak file that
        // follow must not replace it.
        QCOMPARE(console.folder(), QStringLiteral("/srv/home/baseoa"));
        // A start that names no folder first keeps the last one said.
        for (const char *line : {"Current search path:", "/srv/engine/baseoa/pak0.pk3 (1042 files)"})
            console.line(line);
        // Here the heading is followed directly by a pak file, which is no folder, so the earlier
        // answer stands.
        QCOMPARE(console.folder(), QStringLiteral("/srv/home/baseoa"));
        // A player's chat cannot pose as the engine and name another folder.
        for (const char *line : {"say: Evil: We are looking in the current search path:", "/etc",
                                 "Current search path: ", "relative/folder"})
            console.line(line);
        // The heading's words inside a chat line do not count as a heading, and a relative path is
        // not accepted as a folder.
        QCOMPARE(console.folder(), QStringLiteral("/srv/home/baseoa"));
    }

    void rotationKeepsFiveCopies()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath("games.log");
        // Each round writes its own number, so the contents tell which round a copy came from.
        // After seven rounds .1 to .5 hold 7, 6, 5, 4 and 3, and rounds 1 and 2 are gone.
        for (int round = 1; round <= 7; ++round) {
            QVERIFY(writeBytes(log, QByteArray::number(round)));
            // Rotating moves the log away, so the next round writes a fresh one.
            QVERIFY(GameLog::rotate(log));
        }
        QVERIFY(!QFile::exists(log));
        QCOMPARE(readBytes(log + ".1"), QByteArray("7"));
        QCOMPARE(readBytes(log + ".5"), QByteArray("3"));
        QVERIFY(!QFile::exists(log + ".6"));
        // Five copies and the log's own name make six: the log is listed even though it does not
        // exist at this moment.
        QCOMPARE(GameLog::rotatedLogs(log).size(), 6);
    }

    void whatIsKeptIsBounded()
    {
        // The limits are three games and two players per game. The log has ten games of five
        // players, so both are exceeded.
        GameLog::Reader reader(3, 2);
        QByteArray log;
        for (int game = 0; game < 10; ++game) {
            log += kInit;
            for (int slot = 0; slot < 5; ++slot)
                log += QStringLiteral("  0:01 ClientUserinfoChanged: %1 n\\P%1\\t\\0\n").arg(slot).toLatin1();
            log += "  0:02 ShutdownGame:\n";
        }
        reader.feed(log);
        // Ten complete games went in, and the surplus must be dropped during the feed itself, as
        // finish() is not called.
        QCOMPARE(reader.games().size(), std::size_t(3));
        QCOMPARE(reader.games().back().players.size(), 2);
    }

    // A log no server wrote: a new means of death or award on every line of
    // one long game. A player keeps no more of them than a game has.
    void aPlayerKeepsWhatAGameCanGive()
    {
        QByteArray log = kInit + "  0:01 ClientUserinfoChanged: 1 n\\A\\t\\0\n"
                                 "  0:01 ClientUserinfoChanged: 2 n\\B\\t\\0\n";
        const int lines = 20000;
        for (int i = 0; i < lines; ++i) {
            // The means' number repeats after 30 lines, but the name is new each time, from MOD_0
            // to MOD_19999. That makes 20000 different weapons for one player.
            log +=
                QStringLiteral("  0:02 Kill: 1 2 %1: A killed B by MOD_%2\n").arg(i % 30).arg(i).toLatin1();
            log += "  0:02 Award: 1 2: A gained the EXCELLENT award!\n";
        }
        GameLog::Reader reader;
        // The game has no ShutdownGame and finish() is not called, so this also shows that a game
        // in progress can be read from games().
        reader.feed(log);
        const GameLog::Player &a = reader.games().back().players.first();
        // The limit applies to the list of weapons, not to the count: all 20000 frags are kept.
        QCOMPARE(a.frags, lines);
        QCOMPARE(a.killsByWeapon.size(), GameLog::kMostWeapons);
        // The first weapon stays with its single kill, so names beyond the limit neither push out
        // earlier ones nor add to them.
        QCOMPARE(a.killsByWeapon.value(QStringLiteral("MOD_0")), 1);
        QCOMPARE(a.awards.size(), GameLog::kMostAwards);
        QCOMPARE(a.awards.first(), QStringLiteral("EXCELLENT"));
    }

    // A log followed while the server writes it: grown, truncated, rotated.
    void aLogFollowed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("games.log");
        GameLog::Reader reader;
        GameLog::Follower follower(path);
        // A log that does not exist yet counts as success with nothing read, since the follower
        // may start before the server.
        QVERIFY(follower.readNew(reader)); // none yet
        QVERIFY(writeBytes(path, kInit));
        QVERIFY(follower.readNew(reader));
        QFile grow(path);
        QVERIFY(grow.open(QIODevice::Append));
        grow.write("  0:05 ShutdownGame:\n");
        grow.close();
        // Passes on just what was appended. The game opened by the previous call is still open in
        // the reader, and this line ends it at 5 seconds.
        QVERIFY(follower.readNew(reader));
        QCOMPARE(dump(reader).value(0), QStringLiteral("oa_dm1|Free For All||shutdown|5"));

        // Truncated: read again from its start.
        QVERIFY(writeBytes(path, QByteArray(kInit).replace("oa_dm1", "oa_dm3")));
        // The file is now shorter than what was already read, as the ShutdownGame line is gone, so
        // reading on from the old position would miss the new game.
        QVERIFY(follower.readNew(reader));
        QCOMPARE(reader.games().back().map, QStringLiteral("oa_dm3"));

        // Rotated: the rest of the old log is read from NAME.1, then the new one.
        QVERIFY(grow.open(QIODevice::Append));
        // Written after the last readNew(), so these lines are still unread when the file is
        // renamed.
        grow.write("  0:07 Exit: Timelimit hit.\n  0:07 ShutdownGame:\n");
        grow.close();
        QVERIFY(QFile::rename(path, path + ".1"));
        QVERIFY(writeBytes(path, QByteArray(kInit).replace("oa_dm1", "oa_dm4")));
        // One call has to finish the old file and then begin the new one. The new log is exactly
        // as long as the part already read of the old one, because the two differ by a single
        // digit, so size alone does not reveal the change.
        QVERIFY(follower.readNew(reader));
        QCOMPARE(reader.games().size(), std::size_t(3));
        // Index 1 is the oa_dm3 game. Its end reason stood only in the unread rest of the renamed
        // file, which proves that the rest was read.
        QCOMPARE(reader.games()[1].endReason, QStringLiteral("Timelimit hit."));
        QCOMPARE(reader.games().back().map, QStringLiteral("oa_dm4"));
        // The oldest comes first and the live log last, the order in which the games were played.
        QCOMPARE(GameLog::rotatedLogs(path), (QStringList{path + ".1", path}));
    }
};

// Needs no widgets, so the test runs without a display.
QTEST_GUILESS_MAIN(TstGameLog)
#include "tst_GameLog.moc"
