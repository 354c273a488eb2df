// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliCommand.h"
#include "launch/ServerWatch.h"

#include <variant>

// What launch and serve do before a server starts.
namespace Cli {

struct ServerStart
{
    QString program;    // absolute
    QStringList arguments;
    QString gameFolder; // absolute, ending with "/"
    ServerAddress where;
    QString gameLog; // the setup's g_log (switched on); empty when it writes none
};

// Loads the document, makes sure no server answers on its address and port
// yet, writes "Fragkit.cfg" (and "pbsv.cfg") into the program folder and copies
// them into the game folder. The start, or the exit code after saying on
// standard error what went wrong. program is a path, or a name in the game folder.
std::variant<ServerStart, int> prepareServer(Run &run, const QString &document, const QString &game,
                                             const QString &mod, const QString &program);

} // namespace Cli
