// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "launch/WriteServerConfig.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Writes the server config of one document and prints the arguments that make the game run it.
// generate checks the words first, then settles the rotation letter, loads the document, and
// passes everything to WriteServerConfig in one ServerConfigInput. The arguments are printed only
// after the config was written, so a script that reads standard output never gets a command line
// for a failed write.
const QString kHelp = uR"(Usage: fragkit-cli generate DOCUMENT [--mod DIR] [--letter L] [--exec NAME]...
                           [--with-command-line] [--out DIR]

Writes "Fragkit.cfg" (and "pbsv.cfg" when the command line switches PunkBuster on)
into DIR and prints the game's arguments followed by "+exec Fragkit.cfg".

Options:
  --mod DIR             the MOD directory the server plays in (default: baseq3)
  --letter L            the letter of the map-rotation variables (default: the
                        program folder's setting, "d" when unset; may be empty)
  --exec NAME           an extra cfg file for the config to run; may be repeated
  --with-command-line   also write the command line into the config as a comment
  --out DIR             the folder to write into (default: the current folder)
)"_s;

int generate(Cli::Run &run)
{
    QCommandLineParser parser;
    const QCommandLineOption mod(u"mod"_s, QString(), u"DIR"_s, u"baseq3"_s);
    const QCommandLineOption letterOption(u"letter"_s, QString(), u"L"_s);
    const QCommandLineOption exec(u"exec"_s, QString(), u"NAME"_s);
    const QCommandLineOption withCommandLine(u"with-command-line"_s);
    const QCommandLineOption out(u"out"_s, QString(), u"DIR"_s, u"."_s);
    parser.addOptions({mod, letterOption, exec, withCommandLine, out});
    if (const auto done = Cli::parse(run, parser, kHelp))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() > 1)
        return Cli::usageError(run.err, u"only one document can be generated at a time"_s);
    if (operands.isEmpty())
        return Cli::usageError(run.err, u"generate needs a DOCUMENT"_s);
    // Unset and empty differ here: without --letter the program folder's setting is used, while
    // --letter "" asks for no letter and must not be replaced by it.
    std::optional<QString> letter;
    if (parser.isSet(letterOption))
        letter = parser.value(letterOption);
    // The size counts UTF-16 units, so a character outside the basic plane counts as two and is
    // refused.
    if (letter && letter->size() > 1)
        return Cli::usageError(run.err, u"the rotation letter is one character at most"_s);
    // The folder is only looked up, not made ready, since all that is wanted from it is a setting.
    const QString programFolder = run.programFolder();
    if (!letter) {
        const SettingsStore store(QDir(programFolder).filePath(ProgramFolder::kSettingsFile));
        // From here on letter holds a value on both ways, which the dereference below relies on.
        letter = store.read(SettingsStore::kMainSection, u"CvarString"_s, u"d"_s, 1);
    }

    ConfigDocument document;
    // Every failure to load ends with 1 here, a name that several setups share included; the finer
    // codes of readDocument are not used.
    if (!Cli::loadDocument(run, operands.first(), document))
        return Cli::kFailed;
    ServerConfigInput input;
    // Only the address is handed over, so document has to live until WriteServerConfig has
    // returned.
    input.document = &document;
    input.current_mod_dir = parser.value(mod);
    input.rotation_letter = *letter;
    // Each --exec given adds one name, in the order of the command line.
    input.exec_cfg_files = parser.values(exec);
    input.output_folder = Cli::absolute(parser.value(out));
    input.with_command_line_block = parser.isSet(withCommandLine);
    const ServerConfigResult result = WriteServerConfig(input);
    // Said before the result is looked at, because files may have been made private even when the
    // write failed afterwards.
    run.noteNarrowed(result.narrowed);
    if (!result.ok)
        return Cli::configFailed(run.err, result);
    // Nothing is put between the two parts, so game_arguments has to bring its own space at the
    // end.
    run.out << result.game_arguments << "+exec " << kServerConfigFile << Qt::endl;
    return Cli::kOk;
}

} // namespace

Cli::Command generateCommand()
{
    return {u"generate"_s, u"write the server config of a document and print the game's arguments"_s,
            generate};
}
