// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/FragkitCli.h"

#include <QCommandLineParser>
#include <QList>

#include <functional>
#include <optional>

class ConfigDocument;
struct ServerConfigResult;

// One command of fragkit-cli: its name, the line the overview gives it, and
// what it does. Each lives in a file of its own; FragkitCli.cpp holds the table.
namespace Cli {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// One run of one command.
struct Run
{
    QStringList arguments;   // the command's own words, after its name
    QStringList commandLine; // every word given (--home among them)
    QTextStream &out;
    QTextStream &err;
    const CliContext &context;

    // The program folder the command line, the environment or the install names; absolute.
    QString programFolder() const;
    // The same, made ready as the window makes it at its start: seeded with the
    // installation files that are missing, a stopped scan recovered, files
    // that others could read made private (said on standard error). Empty,
    // after saying why, when the folder cannot be made.
    QString openProgramFolder();
    // Says on standard error which files were made private.
    void noteNarrowed(const QStringList &files);
};

struct Command
{
    QString name;
    QString summary;
    std::function<int(Run &)> run;
};

// "fragkit-cli: TEXT" and a pointer to the help on standard error; the usage exit code.
int usageError(QTextStream &err, const QString &text);

// Reads a command's words with the parser's options: --help prints help and
// gives 0, a mistake is said and gives 2; nothing when the command is to run.
std::optional<int> parse(Run &run, QCommandLineParser &parser, const QString &help);

// A path as an absolute one, so that nothing depends on the folder a child starts in.
QString absolute(const QString &path);

// The game folder: the one given, else the program folder's Quake3Path;
// absolute and ending with "/", or empty when there is none.
QString gameFolder(const QString &given, const QString &programFolder);

// Loads a document for a command, refusing a file that is not one of the
// current version (saying which and why); false after saying what went wrong.
bool loadDocument(Run &run, const QString &path, ConfigDocument &document);

// The generator's failure: a terminal has no window to point at, so the file and the reason are named.
int configFailed(QTextStream &err, const ServerConfigResult &result);

} // namespace Cli

// The commands, in the order the overview lists them.
Cli::Command generateCommand();
Cli::Command importCommand();
Cli::Command scanCommand();
Cli::Command levelshotCommand();
Cli::Command rconCommand();
Cli::Command checkCommand();
Cli::Command launchCommand();
Cli::Command serveCommand();
Cli::Command serviceCommand();
Cli::Command queryCommand();
