// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <memory>
#include <vector>

class CfgListWidget;
class QObject;
class CommandTable;
class RunFileDialog;
class ServerWatch;
class WindowSeam;
struct ServerConfigResult;

// Opens a file in the desktop's text editor; a failure is shown in the general error box.
void openInEditor(WindowSeam &window, const QString &path);

// Starting the game with the current document, and showing its generated config.
class GameLauncher
{
public:
    GameLauncher(WindowSeam &window, RunFileDialog &picker, CfgListWidget &cfgFiles);
    ~GameLauncher();

    // How long a started server has to answer, and one already running before a start.
    static constexpr int kWatchTime = 20000;
    static constexpr int kAskBeforeStart = 700;

    // Run, Start Quake III Arena (the toolbar's "Start Q3") and Option, Show config file.
    void registerCommands(CommandTable &table);

    // Settles unsaved changes, writes the config, lets the user pick the program,
    // copies the config into the game folder, starts the game there, then
    // minimises or closes the main window. A minimised window watches the
    // started server and tells in the status bar whether it came up.
    void LaunchGame();
    // Writes the config with its command-line block and opens it in the text editor.
    void ShowConfigFile();
    // How many started servers are still watched (their processes not yet reaped).
    int watchedServers() const;

private:
    // Runs the generator; on a failure shows its message (and the Maps tab when it has no maps).
    bool writeConfig(bool withCommandLineBlock, ServerConfigResult &config);
    void watchServer(const QString &program, const QStringList &arguments, const QString &folder);
    void forgetWatch(ServerWatch *watch);

    WindowSeam &m_window;
    RunFileDialog &m_picker;
    CfgListWidget &m_cfgFiles;
    // The servers started here, the latest last: each is watched until its
    // process ends, so that none is left unreaped; the status bar follows the latest.
    std::vector<std::unique_ptr<ServerWatch>> m_watches;
    // What receives the status of the latest start; earlier watches are cut from it.
    std::unique_ptr<QObject> m_watchReceiver;
};
