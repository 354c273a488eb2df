// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "check/ConfigCheck.h"
#include "document/ConfigDocument.h"
#include "document/DocumentEdits.h"
#include "maps/MapCatalogue.h"
#include "maps/MapsTexts.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Edits or prints the map rotation, which is the Maps section of a setup's document. The entry
// function splits off the action word and passes the remaining arguments on: "add" has its own
// options and its own function, "list" reads the document without an edit, and "remove" and
// "clear" share Cli::removeRows. An addition goes through a DocumentEdit, which is opened, changed
// by insertRow and handed to finishEdit with the outcome. The catalogue of the last maps scan
// serves for warnings and never stops an addition.
const QString kHelp = uR"(Usage: fragkit-cli map add DOCUMENT MAP [--gametype NAME] [--timelimit N]
                            [--fraglimit N] [--capturelimit N] [--at POSITION]
       fragkit-cli map remove DOCUMENT POSITION|MAP
       fragkit-cli map list DOCUMENT
       fragkit-cli map clear DOCUMENT

The map rotation of a setup. "add" puts MAP into the rotation at POSITION (from
1; default: at the end), as the map editor does: gametype FFA and every limit 0
unless given. A map the last maps scan did not find is added with a warning
that names the closest map it found. "remove" takes out the row at POSITION, or
every row of MAP ("unchanged" when it has none); "clear" every row. "add",
"remove" and "clear" print "changed" or "unchanged".

Gametypes: Tournament, FFA, Team, CTF, "One Flag CTF", Overload, Harvester,
"Don't use in map rotation" (without regard to case).

Exit codes: 0 done, 1 refused or failed, 2 wrong usage, 3 the document cannot
be read.
)"_s;

// A limit as the editor's lists hold them: a whole number from 0.
std::optional<QString> limit(QCommandLineParser &parser, const QCommandLineOption &option, QString &problem)
{
    // An option that was not given yields its default "0", so the same check covers both cases.
    const QString text = parser.value(option);
    bool ok = false;
    const uint number = text.toUInt(&ok);
    // 100000 itself is still taken; 100001, "-5" and "ten" are refused. The message names the
    // option, because three options share this function.
    if (!ok || number > 100000) {
        problem = u"--"_s + option.names().first() + u" takes a whole number from 0, not \""_s + text + u'"';
        return std::nullopt;
    }
    // The number is written out again, so the document gets one spelling: "007" becomes "7".
    return QString::number(number);
}

// Every map name the last maps scan found; nothing when there was none.
std::optional<QStringList> scannedMaps(const QString &programFolder)
{
    // No catalogue and an empty catalogue are kept apart: the caller says "not checked" for the
    // first and "did not find" for the second.
    if (!QFileInfo::exists(QDir(programFolder).filePath(MapsTexts::kMapCatalogue)))
        return std::nullopt;
    const MapCatalogue::Choices choices = MapCatalogue::readChoices(programFolder);
    QStringList names;
    for (const auto &list : choices.lists) {
        for (const MapCatalogue::MapChoice &choice : list)
            names.append(choice.map_name);
    }
    // The choices come as several lists, and a map may stand in more than one of them.
    names.removeDuplicates();
    return names;
}

int add(Cli::Run &run, const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption gametype(u"gametype"_s, QString(), u"NAME"_s, u"FFA"_s);
    const QCommandLineOption timelimit(u"timelimit"_s, QString(), u"N"_s, u"0"_s);
    const QCommandLineOption fraglimit(u"fraglimit"_s, QString(), u"N"_s, u"0"_s);
    const QCommandLineOption capturelimit(u"capturelimit"_s, QString(), u"N"_s, u"0"_s);
    const QCommandLineOption at(u"at"_s, QString(), u"POSITION"_s);
    parser.addOptions({gametype, timelimit, fraglimit, capturelimit, at});
    // The parser must not see the word "add" as an operand, so it gets a Run with the remaining
    // arguments and the same streams and context.
    Cli::Run sub{arguments, run.commandLine, run.out, run.err, run.context};
    if (const auto done = Cli::parse(sub, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 2)
        return Cli::usageError(run.err, u"map add takes DOCUMENT MAP"_s);
    QString chosenGametype;
    // The comparison ignores case, but the name is taken from the list, so "ffa" is stored as
    // "FFA". No match leaves chosenGametype empty, which is the sign for the usage error.
    for (const QString &name : DocumentEdits::rotationGametypes()) {
        if (name.compare(parser.value(gametype), Qt::CaseInsensitive) == 0)
            chosenGametype = name;
    }
    if (chosenGametype.isEmpty())
        return Cli::usageError(run.err, u"there is no gametype \""_s + parser.value(gametype) +
                                            u"\"; there are "_s +
                                            DocumentEdits::rotationGametypes().join(u", "_s));
    QString problem;
    // The three limits are read before any is tested, so with several bad ones the message is that
    // of the last.
    const auto time = limit(parser, timelimit, problem);
    const auto frags = limit(parser, fraglimit, problem);
    const auto captures = limit(parser, capturelimit, problem);
    if (!time || !frags || !captures)
        return Cli::usageError(run.err, problem);
    int position = 0;
    if (parser.isSet(at)) {
        bool ok = false;
        // Only the form of the number is checked here. How many rows there are is not known until
        // the document is open, so the position goes to insertRow as given.
        position = parser.value(at).toInt(&ok);
        if (!ok)
            return Cli::usageError(run.err, u"--at takes a position from 1"_s);
    }

    // Opened after the checks of the arguments, so wrong usage is reported without touching the
    // document.
    Cli::DocumentEdit edit;
    if (const int code = edit.open(run, operands[0]); code != Cli::kOk)
        return code;
    const SectionModel &maps = *edit.document().section(SectionId::Maps);
    // Positions count from 1, so the end of a rotation of 4 maps is position 5.
    if (!parser.isSet(at))
        position = maps.count() + 1;
    const MapRow row(operands[1], *time, *frags, *captures, chosenGametype);
    const DocumentEdits::Outcome outcome =
        DocumentEdits::insertRow(edit.document(), SectionId::Maps, position, row);
    // A refused row gets no warning about its map; the refusal alone goes on to finishEdit.
    if (outcome.refusal.isEmpty()) {
        const auto known = scannedMaps(run.programFolder());
        if (!known) {
            run.err << "fragkit-cli: warning: there was no maps scan yet (\"fragkit-cli scan maps\"), so "
                    << operands[1] << " is not checked" << Qt::endl;
        } else if (!known->contains(operands[1], Qt::CaseInsensitive)) {
            // nearestName can come back empty, and then the warning ends without a suggestion.
            const QString near = nearestName(operands[1], *known);
            run.err << "fragkit-cli: warning: the last maps scan did not find " << operands[1];
            if (!near.isEmpty())
                run.err << "; did you mean " << near << "?";
            run.err << Qt::endl;
        }
    }
    return Cli::finishEdit(run, edit, outcome);
}

int list(Cli::Run &run, const QString &given)
{
    ConfigDocument document;
    if (const int code = Cli::readDocument(run, given, document); code != Cli::kOk)
        return code;
    const SectionModel &maps = *document.section(SectionId::Maps);
    QList<QStringList> rows;
    // The rows are numbered from 1, and the number printed is the POSITION "remove" takes.
    for (int position = 1; position <= maps.count(); ++position) {
        const auto &map = std::get<MapRow>(maps.rowAt(position));
        rows.append({QString::number(position), map.map_name(), map.gametype(),
                     u"timelimit "_s + map.timelimit(), u"fraglimit "_s + map.fraglimit(),
                     u"capturelimit "_s + map.capturelimit()});
    }
    Cli::printTable(run.out, rows);
    return Cli::kOk;
}

int map(Cli::Run &run)
{
    const QString action = run.arguments.value(0);
    const QStringList rest = run.arguments.mid(1);
    if (action == u"add"_s)
        return add(run, rest);
    QCommandLineParser parser;
    Cli::Run sub{rest, run.commandLine, run.out, run.err, run.context};
    const bool known = action == u"remove"_s || action == u"list"_s || action == u"clear"_s;
    // With an unknown action the whole argument list is parsed, so "map --help" still reaches the
    // help; otherwise the action word is left out.
    if (const auto done = Cli::parse(known ? sub : run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    // An empty operand must not get through to removeRows: "clear" below passes an empty one to
    // take out every row. It falls through to the usage error instead.
    if (action == u"remove"_s && operands.size() == 2 && !operands[1].isEmpty())
        return Cli::removeRows(run, operands[0], SectionId::Maps, operands[1]);
    if (action == u"list"_s && operands.size() == 1)
        return list(run, operands[0]);
    if (action == u"clear"_s && operands.size() == 1)
        return Cli::removeRows(run, operands[0], SectionId::Maps, {});
    return Cli::usageError(
        run.err,
        u"map takes add DOCUMENT MAP, remove DOCUMENT POSITION|MAP, list DOCUMENT or clear DOCUMENT"_s);
}

} // namespace

Cli::Command mapCommand()
{
    return {u"map"_s, u"add, remove or list the maps of a setup's rotation"_s, map};
}
