#pragma once

class CfgListWidget;
class CommandTable;
class RunFileDialog;
class WindowSeam;
struct ServerConfigResult;
class QString;

// Opens a file in the desktop's text editor; a failure is shown in the general error box.
void openInEditor(WindowSeam &window, const QString &path);

// Starting the game with the current document, and showing its generated config.
class GameLauncher
{
public:
    GameLauncher(WindowSeam &window, RunFileDialog &picker, CfgListWidget &cfgFiles);

    // Run, Start Quake III Arena (the toolbar's "Start Q3") and Option, Show config file.
    void registerCommands(CommandTable &table);

    // Settles unsaved changes, writes the config, lets the user pick the program,
    // copies the config into the game folder, starts the game there, then
    // minimises or closes the main window.
    void LaunchGame();
    // Writes the config with its command-line block and opens it in the text editor.
    void ShowConfigFile();

private:
    // Runs the generator; on a failure shows its message (and the Maps tab when it has no maps).
    bool writeConfig(bool withCommandLineBlock, ServerConfigResult &config);

    WindowSeam &m_window;
    RunFileDialog &m_picker;
    CfgListWidget &m_cfgFiles;
};
