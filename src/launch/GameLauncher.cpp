// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/GameLauncher.h"

#include "document/CommandTable.h"
#include "document/ConfigDocument.h"
#include "document/WindowSeam.h"
#include "launch/CfgListWidget.h"
#include "launch/LaunchTexts.h"
#include "launch/RunFileDialog.h"
#include "launch/ServerWatch.h"
#include "launch/WriteServerConfig.h"
#include "platform/AppContext.h"
#include "platform/GameFolder.h"

#include <QDir>
#include <QProcess>

GameLauncher::GameLauncher(WindowSeam &window, RunFileDialog &picker, CfgListWidget &cfgFiles)
    : m_window(window)
    , m_picker(picker)
    , m_cfgFiles(cfgFiles)
{
}

GameLauncher::~GameLauncher() = default;

void openInEditor(WindowSeam &window, const QString &path)
{
    Services &services = window.context().services;
    if (!services.desktop->openTextFile(path))
        services.prompter->critical(
            window.window(),
            ErrorInfo{QDir::toNativeSeparators(path), LaunchTexts::kNoTextEditor, 0}.generalErrorText());
}

void GameLauncher::registerCommands(CommandTable &table)
{
    table.add({QStringLiteral("MnuRun_StartQuakeIIIArena"), QStringLiteral("Start Quake III Arena"),
               [this] { LaunchGame(); }, CommandState::Initial | CommandState::Document,
               QStringLiteral("Start Q3")});
    table.add({QStringLiteral("MnuOption_Showconfigfile"), QStringLiteral("Show config file"),
               [this] { ShowConfigFile(); }, CommandState::Document | CommandState::LoadFailure});
}

bool GameLauncher::writeConfig(bool withCommandLineBlock, ServerConfigResult &config)
{
    AppContext &context = m_window.context();
    ServerConfigInput input;
    input.document = &m_window.document();
    input.current_mod_dir = m_window.document().current_mod_dir;
    input.rotation_letter = m_window.settings().CvarString;
    input.exec_cfg_files = m_cfgFiles.tickedCfgFiles();
    input.output_folder = context.programFolder;
    input.with_command_line_block = withCommandLineBlock;
    config = WriteServerConfig(input);
    if (config.ok)
        return true;
    if (config.needs_maps)
        m_window.showTab(SectionId::Maps);
    context.services.prompter->information(m_window.window(), config.last_error_message);
    return false;
}

void GameLauncher::LaunchGame()
{
    m_window.settleUnsavedChanges();
    ServerConfigResult config;
    if (!writeConfig(false, config))
        return;
    m_picker.exec();
    const QString choice = m_picker.run_file_choice;
    if (choice == QStringLiteral("Cancel"))
        return;

    // Each step that fails is passed over; the start goes on.
    AppContext &context = m_window.context();
    const Settings settings = m_window.settings();
    const QString game = settings.Quake3Path;
    GameFolder::copyReplacing(context.path(kServerConfigFile),
                              game + QStringLiteral("baseq3/") + kServerConfigFile);
    GameFolder::copyReplacing(context.path(kPunkBusterConfigFile),
                              game + QStringLiteral("pb/") + kPunkBusterConfigFile);
    if (!choice.isEmpty()) {
        // Split the way the game's platform splits a command line; no shell sees it.
        const QStringList arguments =
            QProcess::splitCommand(config.game_arguments + QStringLiteral("+exec ") + kServerConfigFile);
        if (settings.Option1)
            watchServer(game + choice, arguments, game);
        else
            context.services.processes->startDetached(game + choice, arguments, game);
    }
    if (settings.Option1)
        m_window.minimizeWindow();
    else
        m_window.closeWindow();
}

void GameLauncher::watchServer(const QString &program, const QStringList &arguments, const QString &folder)
{
    Processes &processes = *m_window.context().services.processes;
    const auto pid =
        processes.startWatched(program, arguments, folder, m_window.context().path(kServerLogFile));
    if (!pid) {
        m_window.showServerStatus(LaunchTexts::kNotStarted);
        return;
    }
    // Fragkit stays open: it tells in the status bar whether the server came up.
    const ServerAddress where = serverAddressOf(m_window.document());
    m_watch = std::make_unique<ServerWatch>([&processes](qint64 id) { return processes.ended(id); });
    QObject::connect(m_watch.get(), &ServerWatch::finished, m_watch.get(),
                     [this, where](const ServerWatch::Outcome &outcome) {
                         m_window.showServerStatus(ServerWatch::outcomeText(outcome, where, kWatchTime));
                     });
    QObject::connect(m_watch.get(), &ServerWatch::stopped, m_watch.get(), [this](const ProcessEnd &end) {
        m_window.showServerStatus(ServerWatch::stoppedText(end));
    });
    m_window.showServerStatus(ServerWatch::waitingText(where));
    m_watch->start(*pid, where, kWatchTime);
}

void GameLauncher::ShowConfigFile()
{
    ServerConfigResult config;
    if (writeConfig(true, config))
        openInEditor(m_window, m_window.context().path(kServerConfigFile));
}
