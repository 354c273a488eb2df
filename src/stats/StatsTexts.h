// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of the statistics window.
namespace StatsTexts {

// The menu text of the command that StatsWindow registers.
inline const QString kStatistics = QStringLiteral("Statistics...");
inline const QString kNoLogQuestion = QStringLiteral(
    "The setup's server writes no log of its games (the cvar g_log is empty or missing), so there "
    "is nothing to count. Add the row g_log \"games.log\" to the Server tab?");
inline const QString kLogAdded = QStringLiteral("The row g_log is added to the Server tab. Save the setup "
                                                "and start its server: the statistics grow as it "
                                                "plays.");
inline const QString kEnded = QStringLiteral("ended");
// Stands in the End column for a game with neither an end reason nor a "ShutdownGame:" line, so a
// game that is still being played shows it too.
inline const QString kCutShort = QStringLiteral("cut short");
inline QString noLogYet(const QString &path)
{
    return QStringLiteral("There is no log %1 yet: the server writes it as it plays.").arg(path);
}
inline QString reading(const QString &path)
{
    return QStringLiteral("Reading %1 ...").arg(path);
}
inline QString summary(int games, qint64 lines)
{
    // Each arg() fills the lowest marker left, so games must come before lines: 3 and 1200 give "3
    // game(s), 1200 line(s) of the log".
    return QStringLiteral("%1 game(s), %2 line(s) of the log").arg(games).arg(lines);
}

} // namespace StatsTexts
