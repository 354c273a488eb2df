// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigDocument.h"
#include "document/DocumentEdits.h"
#include "document/DocumentJson.h"

using namespace Qt::StringLiterals;

namespace {

// Prints the rows of one setup, as tables or as JSON, with password values masked. The document is
// loaded into memory and masked there before either output looks at it, so both show the same
// hidden text. The choice of one section narrows what is printed, not what is masked. Bad
// arguments, an unknown section name among them, are refused before the document is read.
const QString kHelp = uR"(Usage: fragkit-cli show DOCUMENT [--section NAME] [--json]

Prints every row of every section of a setup: the cvars (type, cvar, value,
description; "//" is a row left out of the generated config), the bots and the
map rotation. Values of cvars whose name ends in "password" are shown as
"********": "fragkit-cli export" gives the whole document.

Options:
  --section NAME   only this section: CommandLine, Server, Network, Game, Q3Mod
                   (or MOD), Manual_Bots, Bots_Settings, Maps, pb (or "Punk
                   Buster"), Info
  --json           the rows as JSON, in the layout of "fragkit-cli export"

Exit codes: 0 shown, 2 wrong usage, 3 the document cannot be read.
)"_s;

// Its length is fixed, so the mask does not tell how long the value is.
constexpr QStringView kHidden = u"********";

// An empty value stays visible, so that a password that is not set can be told from one that is.
// The name is matched by its end and without case, so both g_password and sv_privatePassword
// count.
bool isSecret(const CvarRow &row)
{
    return row.cvar().endsWith(u"password"_s, Qt::CaseInsensitive) && !row.value().isEmpty();
}

// Manual_Bots and Bots_Settings share one tab, so headings taken from the tab alone could not tell
// them apart.
QString title(const SectionInfo &s)
{
    switch (s.id) {
    case SectionId::Manual_Bots:
        return u"Bots"_s;
    case SectionId::Bots_Settings:
        return u"Bot settings"_s;
    case SectionId::Maps:
        return u"Map rotation"_s;
    default:
        return s.tabCaption;
    }
}

int show(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption sectionOption(u"section"_s, QString(), u"NAME"_s);
    const QCommandLineOption json(u"json"_s);
    parser.addOptions({sectionOption, json});
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 1)
        return Cli::usageError(run.err, u"show takes one DOCUMENT"_s);
    // Without a value, every section is shown.
    std::optional<SectionId> only;
    if (parser.isSet(sectionOption)) {
        only = DocumentEdits::sectionNamed(parser.value(sectionOption));
        if (!only)
            return Cli::usageError(run.err, u"there is no section \""_s + parser.value(sectionOption) + u'"');
    }
    ConfigDocument document;
    if (const int code = Cli::readDocument(run, operands.first(), document); code != Cli::kOk)
        return code;

    for (const SectionInfo &s : allSections()) {
        SectionModel &section = *document.section(s.id);
        // The kind has to be tested before std::get below, which throws when the row is a bot or a
        // map.
        if (s.kind != RowKind::Cvar)
            continue;
        // Positions count from 1, and count() itself is the last one.
        for (int position = 1; position <= section.count(); ++position) {
            const auto &row = std::get<CvarRow>(section.rowAt(position));
            if (isSecret(row)) {
                // Hidden in this copy only: it is never saved.
                CvarRow hidden = row;
                hidden.setField(CvarRow::Value, kHidden);
                section.replaceAt(position, hidden);
            }
        }
    }
    if (parser.isSet(json)) {
        run.out << QString::fromUtf8(DocumentJson::write(document, only));
        return Cli::kOk;
    }
    bool first = true;
    for (const SectionInfo &s : allSections()) {
        if (only && *only != s.id)
            continue;
        const SectionModel &section = *document.section(s.id);
        // The blank line goes before each printed section but the first. The flag changes only
        // after the section filter, so a single chosen section does not begin with an empty line.
        if (!first)
            run.out << Qt::endl;
        first = false;
        run.out << title(s) << Qt::endl;
        QList<QStringList> rows;
        for (int position = 1; position <= section.count(); ++position) {
            // Bot and map rows lead with their position and fill six columns; cvar rows have four
            // and no position.
            const ConfigItem &item = section.rowAt(position);
            if (const auto *cvar = std::get_if<CvarRow>(&item))
                rows.append({cvar->set_type(), cvar->cvar(), cvar->value(), cvar->description()});
            else if (const auto *bot = std::get_if<BotRow>(&item))
                rows.append({QString::number(position), bot->name(), bot->model(), bot->skill(), bot->team(),
                             u"delay "_s + bot->delay()});
            else if (const auto *map = std::get_if<MapRow>(&item))
                rows.append({QString::number(position), map->map_name(), map->gametype(),
                             u"timelimit "_s + map->timelimit(), u"fraglimit "_s + map->fraglimit(),
                             u"capturelimit "_s + map->capturelimit()});
        }
        // An empty section keeps its title and gets this mark, so it does not look like one that
        // was left out.
        if (rows.isEmpty())
            run.out << "  (none)" << Qt::endl;
        Cli::printTable(run.out, rows, u"  "_s);
    }
    return Cli::kOk;
}

} // namespace

Cli::Command showCommand()
{
    return {u"show"_s, u"print the rows of a setup"_s, show};
}
