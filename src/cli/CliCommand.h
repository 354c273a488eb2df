// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/FragkitCli.h"
#include "document/DocumentEdits.h"
#include "maps/MapScanner.h"

#include <QCommandLineParser>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class ConfigDocument;
class FileLock;
struct NewDocumentResult;
struct ServerConfigResult;

// One command of fragkit-cli: its name, the line the overview gives it, and
// what it does. Each lives in a file of its own; FragkitCli.cpp holds the table.
namespace Cli {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
// The commands that edit a setup: the document cannot be found or read.
constexpr int kUnreadable = 3;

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

// Whether a DOCUMENT argument is a path: it names a file, or has a "/".
bool isPath(const QString &given);
// The document paths of the setups of the tree called name; shown, when
// given, gets a line for each: "MOD: path".
QStringList setupsNamed(Run &run, const QString &name, QStringList *shown = nullptr);

// The file a DOCUMENT argument names: a file of that path, else the one setup
// of the tree with that name. kOk with path set, else the exit code after
// saying why: kUsage when several setups have the name, kUnreadable when
// there is none.
int resolveDocument(Run &run, const QString &given, QString &path);

// Loads a document for a command, refusing a file that is not one of the
// current version (saying which and why); false after saying what went wrong.
// given is a path or a setup's name; resolved, when given, gets the path.
bool loadDocument(Run &run, const QString &given, ConfigDocument &document, QString *resolved = nullptr);
// The same with the exit code of the commands that edit setups: kOk, kUsage
// for a name several setups share, kUnreadable for a document that cannot be
// found or read.
int readDocument(Run &run, const QString &given, ConfigDocument &document, QString *resolved = nullptr);

// A setup opened to be changed. While it lives, the window cannot take the
// document for changes of its own, and a window that already holds unsaved
// changes of it makes the open refuse: neither loses the other's work.
class DocumentEdit
{
public:
    DocumentEdit();
    ~DocumentEdit();
    // kOk, else the exit code after saying why.
    int open(Run &run, const QString &given);
    // Writes the document whole (a new file renamed over the old); kOk, else
    // kFailed after saying why.
    int save(Run &run);

    ConfigDocument &document() { return *m_document; }
    const QString &path() const { return m_path; }

private:
    std::unique_ptr<ConfigDocument> m_document;
    std::unique_ptr<FileLock> m_lock;
    QString m_path;
};

// The end of an edit: a refusal said (kFailed), "unchanged" with nothing
// written, or the document saved and "changed".
int finishEdit(Run &run, DocumentEdit &edit, const DocumentEdits::Outcome &outcome);

// Removes the rows of a map or bot section that word names (a position, or a
// name as DocumentEdits::matchRows reads it), or every row when word is empty.
int removeRows(Run &run, const QString &given, SectionId section, const QString &word);

// Whether the window holds unsaved changes of the document at path; said
// on standard error when it does. lock, when given, keeps the document from
// the window for as long as it lives.
bool heldByTheWindow(Run &run, const QString &path, std::unique_ptr<FileLock> *lock = nullptr);

// Adds a setup called name to the tree under the MOD mod names (a MOD
// node's name or directory; one is made for a directory the tree lacks),
// its document made by make(programFolder, dataFolder). kOk with path set,
// else kFailed after saying why; nothing is left half made.
int addSetup(Run &run, const QString &name, const QString &mod, QString &path,
             const std::function<NewDocumentResult(const QString &, const QString &)> &make);

// A maps or bots scan of the game folder into the program folder, its
// notices and damage said on standard error, its message on standard output
// when it completed; kOk or kFailed.
int runScan(Run &run, const QString &game, const QString &programFolder, MapScanner::Kind kind);

// The program folder's template document, on which new cvar rows are modelled;
// empty when it is missing.
void loadTemplate(Run &run, ConfigDocument &templateDocument);

// Text from outside (a log, an archive, a server's answer) as a terminal is to
// get it: each control character written out ("\x1b", "\n"), so that no escape
// sequence of it reaches the terminal.
QString printable(const QString &text);

// Rows of words as columns, each as wide as its widest word; the last column
// unpadded. Every word is printed as printable() gives it.
void printTable(QTextStream &out, const QList<QStringList> &rows, const QString &indent = QString());

// The generator's failure: a terminal has no window to point at, so the file and the reason are named.
int configFailed(QTextStream &err, const ServerConfigResult &result);

} // namespace Cli

// The commands, in the order the overview lists them.
Cli::Command settingCommand();
Cli::Command newCommand();
Cli::Command listCommand();
Cli::Command showCommand();
Cli::Command setCommand();
Cli::Command unsetCommand();
Cli::Command mapCommand();
Cli::Command botCommand();
Cli::Command exportCommand();
Cli::Command importCfgCommand();
Cli::Command generateCommand();
Cli::Command importCommand();
Cli::Command scanCommand();
Cli::Command pakCommand();
Cli::Command levelshotCommand();
Cli::Command rconCommand();
Cli::Command checkCommand();
Cli::Command launchCommand();
Cli::Command serveCommand();
Cli::Command serviceCommand();
Cli::Command queryCommand();
Cli::Command statsCommand();
