// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommand.h"

#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "launch/WriteServerConfig.h"
#include "maps/MapScanner.h"
#include "platform/PrivateFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Cli {

QString Run::programFolder() const
{
    return ProgramFolder::resolve(commandLine, context.environment, context.executableFolder);
}

QString Run::openProgramFolder()
{
    const QString folder = programFolder();
    ErrorInfo error;
    if (!ProgramFolder::seed(folder, &error)) {
        // A folder that is there but cannot take the missing files is still read.
        err << "fragkit-cli: the program folder cannot be made ready: " << error.component << ": "
            << error.description << Qt::endl;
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

int usageError(QTextStream &err, const QString &text)
{
    err << "fragkit-cli: " << text << Qt::endl << "Try \"fragkit-cli --help\"." << Qt::endl;
    return kUsage;
}

std::optional<int> parse(Run &run, QCommandLineParser &parser, const QString &help)
{
    const QCommandLineOption helpOption(QStringList{u"h"_s, u"help"_s});
    parser.addOption(helpOption);
    if (!parser.parse(QStringList{u"fragkit-cli"_s} + run.arguments))
        return usageError(run.err, parser.errorText());
    if (parser.isSet(helpOption)) {
        run.out << help;
        return kOk;
    }
    return std::nullopt;
}

QString absolute(const QString &path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

QString gameFolder(const QString &given, const QString &programFolder)
{
    QString game = given;
    if (game.isEmpty()) {
        const SettingsStore store(QDir(programFolder).filePath(ProgramFolder::kSettingsFile));
        game = store.read(SettingsStore::kMainSection, u"Quake3Path"_s, QString(), 100);
    }
    if (game.isEmpty())
        return {};
    game = absolute(game);
    if (!game.endsWith(u'/'))
        game += u'/';
    return game;
}

bool loadDocument(Run &run, const QString &path, ConfigDocument &document)
{
    if (const auto problem = NotADocument(path)) {
        run.err << "fragkit-cli: " << path << ' ' << *problem << Qt::endl;
        return false;
    }
    QString last_error_message;
    if (!LoadConfigDocument(document, path, last_error_message)) {
        run.err << "fragkit-cli: " << path << ": " << last_error_message << Qt::endl;
        return false;
    }
    return true;
}

int configFailed(QTextStream &err, const ServerConfigResult &result)
{
    err << result.last_error_message;
    if (result.system_error)
        err << ": " << result.system_error->component << ": " << result.system_error->description;
    err << Qt::endl;
    return kFailed;
}

} // namespace Cli
