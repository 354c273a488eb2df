// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AppContext.h"

#include <memory>

// Owns the program's windows, the bot database and the command objects, and hands out references
// to many of them. Build it first, then call load(), and go on only if that returns true. The
// classes are merely declared here, so the destructor has to be defined in the source file, where
// the unique_ptrs can see the complete types. The order of the members matters, because it decides
// which windows outlive the main window.
class AboutDialog;
class AddCfgFileDialog;
class Downloader;
class InternetBotDatabaseDialog;
class UpdateDialog;
class BotCommands;
class BotEditorDialog;
class LocalBotDatabase;
class LocalBotDatabaseDialog;
class AddModDialog;
class CvarEditorDialog;
class CheckWindow;
class StatsWindow;
class ServiceDialog;
class GameLauncher;
class ListCommands;
class MainWindow;
class MapCommands;
class MapEditorDialog;
class RemoteConsoleWindow;
class RunFileDialog;
class SettingsDialog;
class TreeCommands;

// Every window of the program, created once in the start-up order and kept,
// hidden, for the whole run, with the subsystems' commands placed in the main window.
class DialogManners;

class FragkitWindows
{
public:
    explicit FragkitWindows(AppContext &context);
    ~FragkitWindows();

    // Runs each window's load. False when the program cannot go on (a damaged
    // tree file); the message was shown.
    bool load();
    void setCaptions();

    // These references hold as long as this object does, since no pointer is replaced after the
    // constructor.
    SettingsDialog &settings() { return *m_settings; }
    MainWindow &main() { return *m_main; }
    AddModDialog &addMod() { return *m_addMod; }
    CvarEditorDialog &cvarEditor() { return *m_cvarEditor; }
    AddCfgFileDialog &addCfg() { return *m_addCfg; }
    RunFileDialog &runFile() { return *m_runFile; }
    MapEditorDialog &mapEditor() { return *m_mapEditor; }
    ServiceDialog &service() { return *m_service; }
    LocalBotDatabase &localBots() { return *m_localBots; }
    RemoteConsoleWindow &remote() { return *m_remote; }
    Downloader &downloader() { return *m_downloader; }
    InternetBotDatabaseDialog &internetBots() { return *m_internetBots; }
    LocalBotDatabaseDialog &localBotsWindow() { return *m_localBotsWindow; }

private:
    // Saves at once; the delay that gathers several changes into one save is set up in load().
    void saveBots();

    std::unique_ptr<DialogManners> m_manners; // every dialog's keyboard, given as it shows
    // Declared before m_main and so destroyed after it, which is why the destructor has to take it
    // out of the main window's children.
    std::unique_ptr<SettingsDialog> m_settings;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<CvarEditorDialog> m_cvarEditor;
    std::unique_ptr<AddModDialog> m_addMod;
    std::unique_ptr<AddCfgFileDialog> m_addCfg;
    std::unique_ptr<RunFileDialog> m_runFile;
    std::unique_ptr<MapEditorDialog> m_mapEditor;
    std::unique_ptr<BotEditorDialog> m_botEditor;
    std::unique_ptr<RemoteConsoleWindow> m_remote;
    std::unique_ptr<CheckWindow> m_check;
    std::unique_ptr<StatsWindow> m_stats;
    std::unique_ptr<ServiceDialog> m_service;
    std::unique_ptr<Downloader> m_downloader;
    std::unique_ptr<AboutDialog> m_about;
    std::unique_ptr<UpdateDialog> m_update;
    std::unique_ptr<InternetBotDatabaseDialog> m_internetBots;
    std::unique_ptr<LocalBotDatabase> m_localBots;
    std::unique_ptr<LocalBotDatabaseDialog> m_localBotsWindow;
    std::unique_ptr<TreeCommands> m_treeCommands;
    std::unique_ptr<ListCommands> m_listCommands;
    std::unique_ptr<GameLauncher> m_launcher;
    std::unique_ptr<MapCommands> m_mapCommands;
    std::unique_ptr<BotCommands> m_botCommands;
    // Both paths are worked out in the constructor, but the files are first read in load().
    QString m_catalogue;
    QString m_botBase;
    // True from the first change until the timer fires; changes in between start no second timer.
    bool m_botsSaveDue = false;
    // Has to outlive this object: load() still uses its prompter.
    AppContext &m_context;
};
