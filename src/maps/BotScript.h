// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringList>

// The bot scripts of the game's archives ("scripts/bots.txt", ".bot" files).
namespace BotScript {

// The names a bot script defines: the value of each "name" key, read token by
// token as the game reads it (quoted strings, "//" and "/* */" comments).
QStringList names(const QByteArray &bytes);

} // namespace BotScript
