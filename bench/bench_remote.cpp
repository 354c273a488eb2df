// SPDX-License-Identifier: GPL-3.0-or-later
// A server's status table read into players, against splitting the same text
// into its lines: a full table of 64 players repeated to the most the players
// pane collects (256 KB), and a table of that size made to cost, a header of
// 20,000 columns over rows too short for them.
#include "BenchSupport.h"
#include "remote/ServerStatus.h"

#include <QStringList>

namespace {

void measure(const char *what, const QString &text)
{
    const double read = best(5, [&] {
        const auto table = ServerStatus::parseStatus(text);
        (void)table;
    });
    const double lines = best(5, [&] {
        const QStringList split = text.split(u'\n');
        (void)split;
    });
    report(what, read, lines);
}

} // namespace

int main()
{
    constexpr qsizetype kTableBytes = 256 * 1024;

    QString full =
        QStringLiteral("map: q3dm17\n"
                       "cl score ping name            address                                 rate\n"
                       "-- ----- ---- --------------- --------------------------------------- -----\n");
    for (int i = 0; full.size() < kTableBytes; ++i)
        full += QStringLiteral("%1 %2 %3 ^1Player ^7%4 192.168.1.%5:27960 25000\n")
                    .arg(i % 64, 2)
                    .arg(i % 40, 5)
                    .arg(20 + i % 80, 4)
                    .arg(i, -11)
                    .arg(i % 250, -26);
    measure("status table of 256 KB, every row a player", full);

    QString header = QStringLiteral("map: q3dm17\ncl name");
    QString dashes = QStringLiteral("-- ----");
    for (int i = 0; i < 20000; ++i) {
        header += QStringLiteral(" x");
        dashes += QStringLiteral(" -");
    }
    QString costly = header + u'\n' + dashes + u'\n';
    while (costly.size() < kTableBytes)
        costly += QStringLiteral(" 1 ab\n");
    measure("status table of 256 KB, 20,000 columns", costly);
    return 0;
}
