// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "check/ConfigCheck.h"
#include "bots/BotModels.h"
#include "document/ConfigDocument.h"
#include "document/DocumentEdits.h"
#include "maps/MapsTexts.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// One help text for all the actions: both parsers in this command hand it to Cli::parse.
const QString kHelp = uR"(Usage: fragkit-cli bot add DOCUMENT MODEL [--name NAME] [--skill 1-5]
                            [--team free|red|blue] [--delay N]
       fragkit-cli bot remove DOCUMENT POSITION|NAME
       fragkit-cli bot list DOCUMENT
       fragkit-cli bot clear DOCUMENT

The bots a setup adds when its server starts. "add" puts a bot of the character
MODEL at the end of the list, as the bot editor does: named after its model,
skill 3 (Hurt Me Plenty), team blue, a delay of 20, unless given. MODEL is one of
the bot editor's characters (those the last bots scan found, else the game's
own); a name may carry colour codes (^1 to ^7). "remove" takes out the row at
POSITION, or every bot of NAME (compared without colour codes or case);
"clear" every bot. "add", "remove" and "clear" print "changed" or "unchanged".

Exit codes: 0 done, 1 refused or failed, 2 wrong usage, 3 the document cannot
be read.
)"_s;

// Checks the options and the model before it opens the document, so a wrong value ends the command
// without touching the file. The return value is the exit code.
int add(Cli::Run &run, const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption nameOption(u"name"_s, QString(), u"NAME"_s);
    // The defaults are texts and pass through the same checks as values from the command line.
    const QCommandLineOption skill(u"skill"_s, QString(), u"1-5"_s, u"3"_s);
    const QCommandLineOption team(u"team"_s, QString(), u"TEAM"_s, u"blue"_s);
    const QCommandLineOption delay(u"delay"_s, QString(), u"N"_s, u"20"_s);
    parser.addOptions({nameOption, skill, team, delay});
    // A second Run with only the words after "add"; otherwise "add" itself would count as an
    // operand.
    Cli::Run sub{arguments, run.commandLine, run.out, run.err, run.context};
    if (const auto done = Cli::parse(sub, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 2)
        return Cli::usageError(run.err, u"bot add takes DOCUMENT MODEL"_s);
    bool ok = false;
    // toInt accepts the text only as a whole, so "3x" fails through ok and not through the range.
    const int skillNumber = parser.value(skill).toInt(&ok);
    if (!ok || skillNumber < 1 || skillNumber > 5)
        return Cli::usageError(run.err, u"--skill takes a number from 1 to 5"_s);
    const QString teamName = parser.value(team).toLower();
    if (teamName != u"free"_s && teamName != u"red"_s && teamName != u"blue"_s)
        return Cli::usageError(run.err, u"--team takes free, red or blue"_s);
    // toUInt turns down a minus sign, so "-1" fails through ok. 100000 is the largest delay
    // accepted.
    const uint delayNumber = parser.value(delay).toUInt(&ok);
    if (!ok || delayNumber > 100000)
        return Cli::usageError(run.err, u"--delay takes a whole number from 0"_s);

    // The editor's characters: the scanned game's, then the built-in ones it lacks.
    const QString programFolder = run.programFolder();
    QFile botList(QDir(programFolder).filePath(MapsTexts::kBotModelList));
    // At most 1 << 20 bytes, 1 MiB, of the list are read. A list that cannot be opened counts as
    // empty, and the scanned names are still used.
    const BotModels::ModelList models = BotModels::modelList(
        botList.open(QIODevice::ReadOnly) ? BotModels::fromBotList(botList.read(1 << 20)) : QStringList(),
        BotModels::scannedNames(programFolder));
    QString model;
    // The comparison ignores case, but the list's spelling goes into the document: if the list has
    // "Sarge", "SARGE" is written as "Sarge".
    for (const QString &known : models.known + models.foreign) {
        if (known.compare(operands[1], Qt::CaseInsensitive) == 0) {
            model = known;
            break;
        }
    }
    if (model.isEmpty()) {
        const QString near = nearestName(operands[1], models.known + models.foreign);
        run.err << "fragkit-cli: there is no bot character " << operands[1];
        if (!near.isEmpty())
            run.err << "; did you mean " << near << "?";
        run.err << " (the bot editor lists them; a bots scan adds the game's own); nothing was written"
                << Qt::endl;
        return Cli::kFailed;
    }
    // Only a warning: the bot is added all the same.
    if (models.foreign.contains(model))
        run.err << "fragkit-cli: warning: the scanned game does not define the character " << model
                << Qt::endl;

    // Owns the lock on the document as well as its contents, so it has to live until finishEdit
    // has saved.
    Cli::DocumentEdit edit;
    if (const int code = edit.open(run, operands[0]); code != Cli::kOk)
        return code;
    // isSet tells an omitted --name from an empty one: only the omitted one falls back to the
    // model. Skills count from 1 and the list from 0, so skill 3 takes entry 2; the range check
    // above rules out a negative index.
    const BotRow row(parser.isSet(nameOption) ? parser.value(nameOption) : model, model,
                     DocumentEdits::botSkills().at(skillNumber - 1), teamName, QString::number(delayNumber));
    // Rows count from 1, so this is the place after the last: 1 in an empty list, 5 after four
    // bots.
    const int position = edit.document().section(SectionId::Manual_Bots)->count() + 1;
    return Cli::finishEdit(run, edit,
                           DocumentEdits::insertRow(edit.document(), SectionId::Manual_Bots, position, row));
}

// Reads through readDocument, which asks for no lock, so the list can be shown while the Fragkit
// window holds unsaved changes. It then shows the rows as they are in the file.
int list(Cli::Run &run, const QString &given)
{
    ConfigDocument document;
    if (const int code = Cli::readDocument(run, given, document); code != Cli::kOk)
        return code;
    const SectionModel &bots = *document.section(SectionId::Manual_Bots);
    QList<QStringList> rows;
    for (int position = 1; position <= bots.count(); ++position) {
        const auto &bot = std::get<BotRow>(bots.rowAt(position));
        rows.append({QString::number(position), bot.name(), bot.model(), bot.skill(), bot.team(),
                     u"delay "_s + bot.delay()});
    }
    Cli::printTable(run.out, rows);
    return Cli::kOk;
}

// Picks the action from the first word. value(0) gives an empty text if there is none, which
// matches no action and ends in the usage error.
int bot(Cli::Run &run)
{
    const QString action = run.arguments.value(0);
    const QStringList rest = run.arguments.mid(1);
    // Handled before the parser below, which knows only the help option and would turn down --name
    // or --skill.
    if (action == u"add"_s)
        return add(run, rest);
    QCommandLineParser parser;
    Cli::Run sub{rest, run.commandLine, run.out, run.err, run.context};
    const bool known = action == u"remove"_s || action == u"list"_s || action == u"clear"_s;
    // With a known action only the words after it are parsed. Otherwise all of them are, so that
    // "bot --help" finds its option even though it stands where the action would.
    if (const auto done = Cli::parse(known ? sub : run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    // The empty word has to be kept out: removeRows takes it to mean all rows, so remove with ""
    // would clear the whole list.
    if (action == u"remove"_s && operands.size() == 2 && !operands[1].isEmpty())
        return Cli::removeRows(run, operands[0], SectionId::Manual_Bots, operands[1]);
    if (action == u"list"_s && operands.size() == 1)
        return list(run, operands[0]);
    // The empty word asks removeRows for all rows.
    if (action == u"clear"_s && operands.size() == 1)
        return Cli::removeRows(run, operands[0], SectionId::Manual_Bots, {});
    return Cli::usageError(
        run.err,
        u"bot takes add DOCUMENT MODEL, remove DOCUMENT POSITION|NAME, list DOCUMENT or clear DOCUMENT"_s);
}

} // namespace

Cli::Command botCommand()
{
    return {u"bot"_s, u"add, remove or list the bots of a setup"_s, bot};
}
