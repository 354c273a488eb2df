// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigDocument.h"
#include "document/DocumentEdits.h"

using namespace Qt::StringLiterals;

namespace {

// Changes or removes the rows of one cvar in a setup document from the command line. Both handlers
// take the same path: parse and check the operands, open a DocumentEdit, let DocumentEdits alter
// the document it holds, and pass the outcome to finishEdit(), whose result is the exit code.
// Usage errors are found before the document is opened.
const QString kSetHelp = uR"(Usage: fragkit-cli set DOCUMENT CVAR VALUE [--section NAME] [--off | --on]
       fragkit-cli set DOCUMENT CVAR (--off | --on)

Sets the value of the setup's row of CVAR (names compared without regard to
case, as the game compares them) and prints "changed", or "unchanged" when the
value was already that one (the file is then not touched). A cvar the setup
lacks gets a new row: in the section --section names, else where the template
(configs/Default.frk) has it, else in Server; with the template's type and
description where it has the cvar, else "set" and the name.

A value with a double quote or a line break, and a cvar name with blanks, ";"
or other characters the game's names do not use, are refused: no edit can put
a second command into the generated config.

Options:
  --section NAME   the section of a new row: CommandLine, Server, Network,
                   Game, Q3Mod (or MOD), Bots_Settings, pb, Info
  --off            switch the row out of the generated config (type "//")
  --on             switch it back in

Exit codes: 0 changed or unchanged, 1 refused or failed, 2 wrong usage,
3 the document cannot be read.
)"_s;

const QString kUnsetHelp = uR"(Usage: fragkit-cli unset DOCUMENT CVAR

Removes the setup's rows of CVAR and prints "changed", or "unchanged" when it
has none.

Exit codes: 0 changed or unchanged, 1 failed, 2 wrong usage, 3 the document
cannot be read.
)"_s;

// Works in two forms: with a value, optionally switching the row too, or with a switch alone.
int set(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption sectionOption(u"section"_s, QString(), u"NAME"_s);
    const QCommandLineOption off(u"off"_s);
    const QCommandLineOption on(u"on"_s);
    parser.addOptions({sectionOption, off, on});
    if (const auto done = Cli::parse(run, parser, kSetHelp))
        return *done;
    if (parser.isSet(off) && parser.isSet(on))
        return Cli::usageError(run.err, u"a row is either --on or --off"_s);
    // Keep stands for neither option given. Off is tested first, but the order has no effect, as
    // both together were refused above.
    const DocumentEdits::Switch onOff = parser.isSet(off)  ? DocumentEdits::Switch::Off
                                        : parser.isSet(on) ? DocumentEdits::Switch::On
                                                           : DocumentEdits::Switch::Keep;
    const QStringList operands = parser.positionalArguments();
    const bool valueGiven = operands.size() == 3;
    // "set a.frk g_log" is refused because it asks for no change, while adding --off makes it
    // valid. An unquoted value such as My Server arrives as four operands and is refused too,
    // hence the hint about quotes.
    if (operands.size() > 3 || operands.size() < 2 || (!valueGiven && onOff == DocumentEdits::Switch::Keep))
        return Cli::usageError(run.err, u"set takes DOCUMENT CVAR VALUE (a VALUE with blanks in quotes)"_s);
    // Stays empty without --section, which leaves the choice of section to setCvar(). A name that
    // matches no section is an error rather than being treated as absent.
    std::optional<SectionId> section;
    if (parser.isSet(sectionOption)) {
        section = DocumentEdits::cvarSectionNamed(parser.value(sectionOption));
        if (!section)
            return Cli::usageError(run.err, u"there is no section of cvars called \""_s +
                                                parser.value(sectionOption) + u'"');
    }
    Cli::DocumentEdit edit;
    // The code from open() is passed on unchanged, so the caller sees the distinct exit code for
    // an unreadable document.
    if (const int code = edit.open(run, operands[0]); code != Cli::kOk)
        return code;
    ConfigDocument templateDocument;
    Cli::loadTemplate(run, templateDocument);
    // Keeps "no value" apart from an empty one: a quoted empty VALUE is still a third operand and
    // reaches setCvar() as an empty string, whereas the switch-only form passes nullopt.
    const auto value = valueGiven ? std::optional<QString>(operands[2]) : std::nullopt;
    return Cli::finishEdit(
        run, edit,
        DocumentEdits::setCvar(edit.document(), templateDocument, operands[1], value, section, onOff));
}

// Takes no options of its own and needs no template, as it never adds a row.
int unset(Cli::Run &run)
{
    QCommandLineParser parser;
    if (const auto done = Cli::parse(run, parser, kUnsetHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 2)
        return Cli::usageError(run.err, u"unset takes DOCUMENT CVAR"_s);
    Cli::DocumentEdit edit;
    if (const int code = edit.open(run, operands[0]); code != Cli::kOk)
        return code;
    return Cli::finishEdit(run, edit, DocumentEdits::unsetCvar(edit.document(), operands[1]));
}

} // namespace

Cli::Command setCommand()
{
    return {u"set"_s, u"set the value of a cvar of a setup, or switch its row on or off"_s, set};
}

Cli::Command unsetCommand()
{
    return {u"unset"_s, u"remove the row of a cvar from a setup"_s, unset};
}
