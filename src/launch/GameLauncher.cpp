#include "launch/GameLauncher.h"

#include "launch/GameFolder.h"
#include "launch/RunFileDialog.h"
#include "launch/WriteServerConfig.h"
#include "shell/AppContext.h"
#include "shell/MainWindow.h"
#include "shell/SettingsDialog.h"

#include <QProcess>

GameLauncher::GameLauncher(MainWindow &window, AppContext &context, SettingsDialog &settings,
                           RunFileDialog &picker)
    : m_window(window)
    , m_context(context)
    , m_settings(settings)
    , m_picker(picker)
{
}

bool GameLauncher::writeConfig(bool withCommandLineBlock, ServerConfigResult &config)
{
    config = WriteServerConfig(m_window.serverConfigInput(withCommandLineBlock));
    if (config.ok)
        return true;
    if (config.needs_maps)
        m_window.showMapsTab();
    m_context.services.prompter->information(&m_window, config.last_error_message);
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
    const Settings settings = m_settings.settings();
    const QString game = settings.Quake3Path;
    GameFolder::copyReplacing(m_context.path(kServerConfigFile),
                              game + QStringLiteral("baseq3/") + kServerConfigFile);
    GameFolder::copyReplacing(m_context.path(kPunkBusterConfigFile),
                              game + QStringLiteral("pb/") + kPunkBusterConfigFile);
    if (!choice.isEmpty()) {
        // Split the way the game's platform splits a command line; no shell sees it.
        const QStringList arguments =
            QProcess::splitCommand(config.game_arguments + QStringLiteral("+exec ") + kServerConfigFile);
        m_context.services.processes->startDetached(game + choice, arguments, game);
    }
    if (settings.Option1)
        m_window.showMinimized();
    else
        m_window.close();
}

void GameLauncher::ShowConfigFile()
{
    ServerConfigResult config;
    if (writeConfig(true, config))
        m_context.services.desktop->openTextFile(m_context.path(kServerConfigFile));
}
