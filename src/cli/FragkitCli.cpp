// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FragkitCli.h"

#include "cli/CliCommand.h"
#include "platform/BuildInfo.h"

using namespace Qt::StringLiterals;

namespace {

// Turns the program's words into one command's run and gives back its exit code. runFragkitCli
// takes --home out of the words, answers help and version itself, and looks any other first word
// up in the table that commands() builds anew on each call. The same table feeds overview(), so a
// command added there can be run and is listed in the help at once.
QList<Cli::Command> commands()
{
    return {settingCommand(),   newCommand(),      listCommand(),   showCommand(),  setCommand(),     unsetCommand(),
            mapCommand(),      botCommand(),    exportCommand(), importCommand(), importCfgCommand(), generateCommand(),
            scanCommand(), pakCommand(),     levelshotCommand(), rconCommand(), checkCommand(),  launchCommand(),
            serveCommand(),    serviceCommand(), queryCommand(), statsCommand()};
}

QString overview()
{
    QString text = uR"(Usage: fragkit-cli [--home DIR] COMMAND [OPTIONS]

Fragkit without windows, for headless servers.

Commands:
)"_s;
    for (const Cli::Command &command : commands())
        text += u"  "_s + command.name.leftJustified(11) + u' ' + command.summary + u'\n';
    text += uR"(
Options:
  --home DIR   the program folder (default: $FRAGKIT_HOME, a portable install
               beside the program, or the user's data folder)
  --help       show this help; "fragkit-cli COMMAND --help" shows a command's help
  --version    show the version

Exit codes: 0 done, 1 failed, 2 wrong usage, unless a command's help says otherwise.
)"_s;
    return text;
}

} // namespace

int runFragkitCli(const QStringList &arguments, QTextStream &out, QTextStream &err, const CliContext &context)
{
    // --home belongs to every command and may stand anywhere; the rest are the command's.
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--home"_s) {
            // The word after --home is its value whatever it looks like: "--home list" takes
            // "list" as the folder and then ends with no command given.
            if (i + 1 >= arguments.size())
                return Cli::usageError(err, u"--home needs a value"_s);
            ++i; // read again by ProgramFolder::resolve
        } else if (!arguments[i].startsWith(u"--home="_s)) {
            words.append(arguments[i]);
        }
    }
    if (words.isEmpty())
        return Cli::usageError(err, u"no command given"_s);
    const QString name = words.takeFirst();
    // Only the first word is tested here, so "show --help" goes on to the command and its own
    // parser.
    if (name == u"--help"_s || name == u"-h"_s || name == u"help"_s) {
        out << overview();
        return Cli::kOk;
    }
    if (name == u"--version"_s) {
        out << "fragkit-cli " << programVersion() << Qt::endl << licenseLine() << Qt::endl;
        return Cli::kOk;
    }
    for (const Cli::Command &command : commands()) {
        if (command.name == name) {
            // For "--home /srv show duel", words is now just "duel", while arguments still holds
            // all four words, from which the folder can be resolved. Run keeps references to the
            // streams and the context, so it must not outlive this call.
            Cli::Run run{words, arguments, out, err, context};
            return command.run(run);
        }
    }
    return Cli::usageError(err, u"unknown command "_s + name);
}
