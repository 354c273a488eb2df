// SPDX-License-Identifier: GPL-3.0-or-later
// A 100 MB game log (the real server's lines, repeated with many players) read
// into games, against reading its lines alone; and the memory the reader
// keeps, against the log's size. Then a log made to cost: nothing but games
// begun, each of which clears the reader's table of players.
#include "BenchSupport.h"
#include "stats/GameLog.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

namespace {

// The highest resident size so far, which Linux gives in kilobytes. It never falls when memory is
// freed, so only the difference between two calls says anything about the work between them.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Reads chunks of 1 MiB and counts the newlines, without building a line for each. The check of
// the count uses the result and shows up a log that couldn't be read.
double readLines(const QString &path)
{
    return best(3, [&] {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        qint64 count = 0;
        while (true) {
            const QByteArray chunk = in.read(qint64(1) << 20);
            if (chunk.isEmpty())
                break;
            count += chunk.count('\n');
        }
        if (count == 0)
            std::printf("no lines\n");
    });
}

// Reader and follower are new for each run, so every run reads the log from its beginning;
// finish() comes before the games are looked at.
double readGames(const QString &path)
{
    return best(3, [&] {
        GameLog::Reader reader;
        GameLog::Follower follower(path);
        follower.readNew(reader);
        reader.finish();
        if (reader.games().empty())
            std::printf("no games\n");
    });
}

void writeRepeated(const QString &path, const QByteArray &piece)
{
    // As many whole copies as fit into 1 MiB, and at least one: a piece of 26 bytes is repeated
    // 40,329 times. The piece must not be empty, as its size is the divisor.
    const QByteArray block = piece.repeated(std::max<qsizetype>(1, (qsizetype(1) << 20) / piece.size()));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    // Checked before each block, so the file ends at 100 MiB or less than one block above it.
    while (out.size() < (qint64(100) << 20))
        out.write(block);
}

} // namespace

int main()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("games.log");
    {
        QByteArray game = "  0:00 ------------------------------------------------------------\n"
                          "  0:00 InitGame: \\sv_hostname\\Bench\\g_gametype\\0\\mapname\\oa_dm1\n";
        for (int slot = 0; slot < 16; ++slot)
            game += "  0:01 ClientUserinfoChanged: " + QByteArray::number(slot) + " n\\^" +
                    QByteArray::number(slot % 8) + "Player " + QByteArray::number(slot) +
                    "\\t\\0\\model\\sarge\\skill\\ 3.00\n";
        // For i = 125 the time is 2:35 and player 13 kills player 2. The victim is five slots on,
        // modulo 16, so nobody kills himself. The seconds start over every 50 steps and the
        // minutes move every 60, so the clock steps back at times: 0:59 is followed by 0:10.
        for (int i = 0; i < 2000; ++i) {
            const QByteArray t = QByteArray::number(i / 60 % 60) + ':' + QByteArray::number(10 + i % 50);
            game += "  " + t + " Item: " + QByteArray::number(i % 16) + " weapon_rocketlauncher\n";
            game += "  " + t + " Kill: " + QByteArray::number(i % 16) + ' ' +
                    QByteArray::number((i + 5) % 16) + " 7: Player killed Player by MOD_ROCKET_SPLASH\n";
        }
        game += "  9:59 Exit: Timelimit hit.\n  9:59 ShutdownGame:\n";
        writeRepeated(path, game);
    }
    const qint64 size = QFileInfo(path).size();
    // Taken after the log is written and before either reading, so the growth printed below covers
    // the plain reading as well as the reader.
    const long before = peakKilobytes();
    const double lines = readLines(path);
    const double read = readGames(path);
    report("read a 100 MB game log into games", read, lines);
    std::printf("%-48s %9ld kB kept while reading %lld MB (peak growth)\n", "memory of the reader",
                peakKilobytes() - before, static_cast<long long>(size >> 20));

    // One line repeated, with no players, kills or exits: what is left to time is the beginning of
    // games.
    const QString begun = tmp.filePath("begun.log");
    writeRepeated(begun, "0:00 InitGame: \\mapname\\x\n");
    report("read a 100 MB log of games begun alone", readGames(begun), readLines(begun));
    return 0;
}
