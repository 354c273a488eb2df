// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ServerStart.h"

#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/DocumentEdits.h"
#include "launch/WriteServerConfig.h"
#include "platform/GameFolder.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace Cli {

namespace {

// How long a server already on the port has to answer the question before a start.
constexpr int kAskBeforeStartMs = 700;

} // namespace

std::variant<ServerStart, int> prepareServer(Run &run, const QString &documentPath, const QString &gameGiven,
                                             const QString &mod, const QString &programGiven)
{
    const QString programFolder = run.openProgramFolder();
    if (programFolder.isEmpty())
        return kFailed;
    ServerStart start;
    start.gameFolder = gameFolder(gameGiven, programFolder);
    if (start.gameFolder.isEmpty() || !QFileInfo(start.gameFolder).isDir()) {
        run.err << "fragkit-cli: no game folder: give --game DIR, or set Quake3Path in the program folder"
                << Qt::endl;
        return kFailed;
    }
    start.program = programGiven;
    if (start.program.isEmpty()) {
        const QStringList candidates = GameFolder::runFileCandidates(start.gameFolder);
        const int chosen = GameFolder::preselectedRunFile(candidates);
        if (chosen < 0) {
            run.err << "fragkit-cli: no program of the game in " << start.gameFolder
                    << ": give --program FILE" << Qt::endl;
            return kFailed;
        }
        start.program = candidates[chosen];
    }
    // A bare name is a program of the game folder; any other path is taken from
    // here, made absolute, as the program starts inside the game folder.
    start.program = start.program.contains(u'/') ? absolute(start.program) : start.gameFolder + start.program;

    ConfigDocument document;
    if (!loadDocument(run, documentPath, document))
        return kFailed;
    start.where = serverAddressOf(document);
    for (const DocumentEdits::RowPlace &place : DocumentEdits::findCvar(document, u"g_log")) {
        const auto &row = std::get<CvarRow>(document.section(place.section)->rowAt(place.position));
        if (!row.disabled()) {
            start.gameLog = row.value();
            break;
        }
    }
    if (const auto other = askServer(start.where, kAskBeforeStartMs)) {
        run.err << "fragkit-cli: A server already answers on " << start.where.text() << " ("
                << other->hostname << ", map " << other->map << "); nothing was started" << Qt::endl;
        return kFailed;
    }

    const SettingsStore store(QDir(programFolder).filePath(ProgramFolder::kSettingsFile));
    ServerConfigInput input;
    input.document = &document;
    input.current_mod_dir = mod;
    input.rotation_letter = store.read(SettingsStore::kMainSection, u"CvarString"_s, u"d"_s, 1);
    input.output_folder = programFolder;
    const ServerConfigResult config = WriteServerConfig(input);
    run.noteNarrowed(config.narrowed);
    if (!config.ok)
        return configFailed(run.err, config);
    // The config must reach the game; the PunkBuster one only where there is one to copy.
    const QDir work(programFolder);
    const QString target = start.gameFolder + u"baseq3/"_s + kServerConfigFile;
    QString reason;
    if (!GameFolder::copyReplacing(work.filePath(kServerConfigFile), target, &reason)) {
        run.err << "fragkit-cli: " << kServerConfigFile << " cannot be copied to "
                << QDir::toNativeSeparators(target) << ": " << reason << "; nothing was started" << Qt::endl;
        return kFailed;
    }
    const QString punkBuster = start.gameFolder + u"pb/"_s + kPunkBusterConfigFile;
    if (QFile::exists(work.filePath(kPunkBusterConfigFile)) &&
        !GameFolder::copyReplacing(work.filePath(kPunkBusterConfigFile), punkBuster, &reason))
        run.err << "fragkit-cli: " << kPunkBusterConfigFile << " cannot be copied to "
                << QDir::toNativeSeparators(punkBuster) << ": " << reason << Qt::endl;

    // Split the way the game's platform splits a command line; no shell sees it.
    start.arguments = QProcess::splitCommand(config.game_arguments + u"+exec "_s + kServerConfigFile);
    return start;
}

} // namespace Cli
