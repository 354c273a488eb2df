#pragma once

class MainWindow;
class RunFileDialog;
class SettingsDialog;
struct AppContext;

// Starting the game with the current document, and showing its generated config.
class GameLauncher
{
public:
    GameLauncher(MainWindow &window, AppContext &context, SettingsDialog &settings, RunFileDialog &picker);

    // Settles unsaved changes, writes the config, lets the user pick the program,
    // copies the config into the game folder, starts the game there, then
    // minimises or closes the main window.
    void LaunchGame();
    // Writes the config with its command-line block and opens it in the text editor.
    void ShowConfigFile();

private:
    // Runs the generator; on a failure shows its message (and the Maps tab when it has no maps).
    bool writeConfig(bool withCommandLineBlock, struct ServerConfigResult &config);

    MainWindow &m_window;
    AppContext &m_context;
    SettingsDialog &m_settings;
    RunFileDialog &m_picker;
};
