// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of the bot editor, the Bots tab and the bot databases.
namespace BotsTexts {

inline const QString kSelectBotFirst = QStringLiteral("Select a bot first");
inline const QString kRemoveAllBots = QStringLiteral("Are u sure to remove all bots ?");
inline const QString kBotNotFound = QStringLiteral("This bot is not found");
// The bot editor's model list and its status line.
inline const QString kNotInTheGame = QStringLiteral("The scanned game does not define this model");
inline const QString kAdded = QStringLiteral("Added %1");

inline QString localDatabaseCaption(int count)
{
    return QStringLiteral("Local Bot Database (") + QString::number(count) + QStringLiteral(") Bots found");
}

} // namespace BotsTexts
