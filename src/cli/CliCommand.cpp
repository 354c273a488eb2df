// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/DocumentTexts.h"
#include "document/ModTree.h"
#include "launch/WriteServerConfig.h"
#include "maps/MapScanner.h"
#include "platform/FileLock.h"
#include "platform/FileSafety.h"
#include "platform/PrivateFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "remote/Rcon.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Cli {

QString Run::programFolder() const
{
    return ProgramFolder::resolve(commandLine, context.environment, context.executableFolder);
}

// Unlike programFolder, which only works out the path, this also fills in, recovers and narrows
// the folder. An empty result means it cannot be used.
QString Run::openProgramFolder()
{
    const QString folder = programFolder();
    ErrorInfo error;
    if (!ProgramFolder::seed(folder, &error)) {
        // A folder that is there but cannot take the missing files is still read.
        err << "fragkit-cli: the program folder cannot be made ready: " << error.component << ": "
            << error.description << Qt::endl;
        // Only a folder that does not exist ends the attempt; for one that is there the steps
        // below still run.
        if (!QFileInfo(folder).isDir())
            return {};
    }
    MapScanner::recover(folder);
    noteNarrowed(PrivateFiles::narrowExisting(folder));
    return folder;
}

void Run::noteNarrowed(const QStringList &files)
{
    if (!files.isEmpty())
        err << "fragkit-cli: " << PrivateFiles::narrowedNote(files) << Qt::endl;
}

// Returns the exit code, so a caller can print the message and leave in one statement.
int usageError(QTextStream &err, const QString &text)
{
    err << "fragkit-cli: " << text << Qt::endl << "Try \"fragkit-cli --help\"." << Qt::endl;
    return kUsage;
}

// A value means the command is over, with help printed or the words refused, and is its exit code.
// Without a value the caller goes on and reads its options from the parser.
std::optional<int> parse(Run &run, QCommandLineParser &parser, const QString &help)
{
    const QCommandLineOption helpOption(QStringList{u"h"_s, u"help"_s});
    // Added here for all commands; a caller that declared "h" or "help" itself would clash with
    // it.
    parser.addOption(helpOption);
    // The parser skips the first word as the program's name, so one is put in front; without it
    // the first argument would be lost. parse() reports an error to the caller, where process()
    // would end the program.
    if (!parser.parse(QStringList{u"fragkit-cli"_s} + run.arguments))
        return usageError(run.err, parser.errorText());
    if (parser.isSet(helpOption)) {
        run.out << help;
        return kOk;
    }
    return std::nullopt;
}

// An empty path stays empty, so it can go on meaning "none given" and does not turn into the
// current folder.
QString absolute(const QString &path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

QString gameFolder(const QString &given, const QString &programFolder)
{
    QString game = given;
    // The saved setting is read only when the command line names no folder.
    if (game.isEmpty()) {
        const SettingsStore store(QDir(programFolder).filePath(ProgramFolder::kSettingsFile));
        game = store.read(SettingsStore::kMainSection, u"Quake3Path"_s, QString(), 100);
    }
    if (game.isEmpty())
        return {};
    game = absolute(game);
    // Callers join folder names directly to the result, so the closing slash has to be there
    // exactly once.
    if (!game.endsWith(u'/'))
        game += u'/';
    return game;
}

// Collects each setup with exactly this name, case included. paths and shown grow together, so
// entry i of one belongs to entry i of the other.
QStringList setupsNamed(Run &run, const QString &name, QStringList *shown)
{
    const QString programFolder = run.programFolder();
    QStringList paths;
    QFile menu(QDir(programFolder).filePath(DocumentTexts::kMenuFile));
    // A menu that cannot be opened counts as one without setups; resolveDocument then reports the
    // name as unknown.
    if (FileSafety::openRegular(menu))
        return paths;
    const auto tree = ParseModTree(menu);
    // Nodes count from 1. If the menu could not be parsed, tree is empty and the loop ends before
    // its first round.
    for (int number = 1; tree && number <= tree->count(); ++number) {
        const ModTreeNode &node = tree->node(number);
        if (!node.isDocument() || node.text != name)
            continue;
        const QString file = documentPath(programFolder, node.tag);
        if (file.isEmpty())
            continue;
        paths.append(file);
        // The text of the MOD node in front tells setups of the same name apart.
        if (shown)
            shown->append(tree->node(tree->modNodeOf(number)).text + u": "_s + file);
    }
    return paths;
}

// The link is asked about separately because exists() follows it and is false when its target is
// gone; such a link is still a path and not a setup's name.
bool isPath(const QString &given)
{
    return given.contains(u'/') || QFileInfo(given).isSymLink() || QFileInfo::exists(given);
}

// Leaves given in path unless exactly one setup carries the name. An empty text passes as well, so
// it is up to the following steps to refuse it.
int resolveDocument(Run &run, const QString &given, QString &path)
{
    path = given;
    // A path is taken as one; a bare word that names no file may be a setup.
    if (given.isEmpty() || isPath(given))
        return kOk;
    QStringList found;
    const QStringList paths = setupsNamed(run, given, &found);
    if (paths.isEmpty()) {
        run.err << "fragkit-cli: \"" << given
                << "\" is neither a file nor the name of a setup (\"fragkit-cli list\" shows the setups)"
                << Qt::endl;
        return kUnreadable;
    }
    // With several matches none is chosen; the list lets the user repeat the command with a path.
    if (paths.size() > 1) {
        run.err << "fragkit-cli: " << paths.size() << " setups are named \"" << given
                << "\"; give the path of the one meant:" << Qt::endl;
        for (const QString &line : found)
            run.err << "  " << line << Qt::endl;
        return kUsage;
    }
    path = paths.first();
    return kOk;
}

int readDocument(Run &run, const QString &given, ConfigDocument &document, QString *resolved)
{
    QString path;
    if (const int code = resolveDocument(run, given, path); code != kOk)
        return code;
    // Set before the file is examined, so the caller has the path even if reading fails.
    if (resolved)
        *resolved = path;
    if (const auto problem = NotADocument(path)) {
        run.err << "fragkit-cli: " << path << ' ' << *problem << Qt::endl;
        return kUnreadable;
    }
    QString last_error_message;
    if (!LoadConfigDocument(document, path, last_error_message)) {
        run.err << "fragkit-cli: " << path << ": " << last_error_message << Qt::endl;
        return kUnreadable;
    }
    return kOk;
}

// For callers that need no more than success or failure; the exit code is dropped, the message has
// been printed.
bool loadDocument(Run &run, const QString &given, ConfigDocument &document, QString *resolved)
{
    return readDocument(run, given, document, resolved) == kOk;
}

DocumentEdit::DocumentEdit()
    : m_document(std::make_unique<ConfigDocument>())
{
}

// Defined here, where ConfigDocument and FileLock are complete types, as the owning pointers need
// to delete them.
DocumentEdit::~DocumentEdit() = default;

int DocumentEdit::open(Run &run, const QString &given)
{
    if (const int code = resolveDocument(run, given, m_path); code != kOk)
        return code;
    if (const auto problem = NotADocument(m_path)) {
        run.err << "fragkit-cli: " << m_path << ' ' << *problem << Qt::endl;
        return kUnreadable;
    }
    // The lock is taken before loading and kept in m_lock. Loading first would let the file change
    // between the reading and the lock, and save would then write over that change.
    if (heldByTheWindow(run, m_path, &m_lock))
        return kFailed;
    QString last_error_message;
    if (!LoadConfigDocument(*m_document, m_path, last_error_message)) {
        // The blank line inside the message becomes ": ", which keeps the report together on one
        // line.
        run.err << "fragkit-cli: " << m_path << ": " << QString(last_error_message).replace(u"\n\n"_s, u": "_s)
                << Qt::endl;
        return kUnreadable;
    }
    return kOk;
}

// Writes to the path open resolved, so it may be called only after open returned kOk.
int DocumentEdit::save(Run &run)
{
    QString last_error_message;
    if (SaveConfigDocument(*m_document, m_path, last_error_message))
        return kOk;
    run.err << "fragkit-cli: " << last_error_message.simplified() << "; nothing was written" << Qt::endl;
    return kFailed;
}

bool heldByTheWindow(Run &run, const QString &path, std::unique_ptr<FileLock> *lock)
{
    auto taken = std::make_unique<FileLock>(path, FileLock::Mode::ExistingFile);
    // Only a lock held by another stops the command; any other result lets it go on.
    if (taken->tryLock() == FileLock::Result::HeldByOther) {
        run.err << "fragkit-cli: " << path
                << " has changes in the Fragkit window that are not saved yet: save or drop them there "
                   "first; nothing was written"
                << Qt::endl;
        return true;
    }
    // Without a place to put it, the lock is dropped on return and the call is just a question.
    if (lock)
        *lock = std::move(taken);
    return false;
}

// Takes out the rows that word picks, or all of them if word is empty. A caller with a word from
// the user has to rule out the empty one first.
int removeRows(Run &run, const QString &given, SectionId section, const QString &word)
{
    DocumentEdit edit;
    if (const int code = edit.open(run, given); code != kOk)
        return code;
    SectionModel &rows = *edit.document().section(section);
    DocumentEdits::Outcome outcome;
    QList<int> positions;
    if (word.isEmpty()) {
        for (int p = 1; p <= rows.count(); ++p)
            positions.append(p);
    } else {
        // A refusal is not reported here but carried in outcome to finishEdit, which prints it and
        // does not save.
        const DocumentEdits::Match match = DocumentEdits::matchRows(edit.document(), section, word);
        outcome.refusal = match.refusal;
        positions = match.positions;
    }
    // From the last, so the positions before stay right.
    for (auto it = positions.crbegin(); it != positions.crend(); ++it)
        outcome.changed = rows.removeAt(*it) || outcome.changed;
    return finishEdit(run, edit, outcome);
}

// The order counts: a refusal comes first, so a refused edit is not saved even if rows in memory
// have changed. "changed" is printed only after the save succeeded, so a script can rely on it.
int finishEdit(Run &run, DocumentEdit &edit, const DocumentEdits::Outcome &outcome)
{
    if (!outcome.refusal.isEmpty()) {
        run.err << "fragkit-cli: " << outcome.refusal
                << (outcome.refusal.endsWith(u'.') ? " Nothing was written." : "; nothing was written") << Qt::endl;
        return kFailed;
    }
    if (!outcome.changed) {
        run.out << "unchanged" << Qt::endl;
        return kOk;
    }
    if (const int code = edit.save(run); code != kOk)
        return code;
    run.out << "changed" << Qt::endl;
    return kOk;
}

// Reports no failure: if the template cannot be opened, templateDocument stays as the caller
// passed it.
void loadTemplate(Run &run, ConfigDocument &templateDocument)
{
    QString file = QDir(run.programFolder())
                       .filePath(DocumentTexts::kConfigsFolder + u'/' + DocumentTexts::kTemplateName);
    // A folder not yet seeded gets the template the program carries.
    if (!QFileInfo::exists(file))
        file = u":/seed/"_s + DocumentTexts::kConfigsFolder + u'/' + DocumentTexts::kTemplateName;
    QFile in(file);
    QString ignored;
    if (in.open(QIODevice::ReadOnly))
        ReadConfigDocument(templateDocument, in, file, ignored);
}

QString printable(const QString &text)
{
    return Rcon::escapeLine(text);
}

// Goes over the rows twice, since a column's width is known only after its last cell. The words
// are made printable before that, because escaping can lengthen them.
void printTable(QTextStream &out, const QList<QStringList> &words, const QString &indent)
{
    QList<QStringList> rows;
    rows.reserve(words.size());
    for (const QStringList &row : words) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &word : row)
            cells.append(printable(word));
        rows.append(cells);
    }
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        // Rows may differ in length; the list of widths grows to the longest, new columns starting
        // at 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    for (const QStringList &row : rows) {
        QString line = indent;
        // Cells are filled up to the widest in their column plus two blanks, so with "9" and "10"
        // both take 4 characters. The last cell of a row needs no filling.
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        // Empty cells at the end of a row would leave the filling of those before them as trailing
        // blanks.
        while (line.endsWith(u' '))
            line.chop(1);
        out << line << Qt::endl;
    }
}

// The system's own error is added only if there is one. Returns the exit code for the caller to
// pass on.
int configFailed(QTextStream &err, const ServerConfigResult &result)
{
    err << result.last_error_message;
    if (result.system_error)
        err << ": " << result.system_error->component << ": " << result.system_error->description;
    err << Qt::endl;
    return kFailed;
}

} // namespace Cli
