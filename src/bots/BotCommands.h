// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class BotEditorDialog;
class CommandTable;
class InternetBotDatabaseDialog;
class LocalBotDatabase;
class LocalBotDatabaseDialog;
class WindowSeam;

// The Bots tab's pop-up menu and the Database menu's local bot database.
class BotCommands
{
public:
    BotCommands(WindowSeam &window, BotEditorDialog &editor, LocalBotDatabase &database,
                LocalBotDatabaseDialog &databaseWindow);

    void registerCommands(CommandTable &table);

    void AddBot();
    void EditBot();
    void RemoveBot();
    void RemoveAllBot();
    void AddBotToLocalDatabase();
    void AddBotFromLocalDatabase();
    // Database, Local Bot Database: adding to the document only with a document chosen.
    void LocalBotDatabaseWindow();
    void InternetBotDatabaseWindow();
    void setInternetWindow(InternetBotDatabaseDialog *window) { m_internetWindow = window; }

private:
    // The selected row of Manual_Bots, from 1; 0 with "Select a bot first" when the list is empty,
    // and 0 without a message when it has rows but none is selected.
    int selectedBot();

    WindowSeam &m_window;
    BotEditorDialog &m_editor;
    LocalBotDatabase &m_database;
    LocalBotDatabaseDialog &m_databaseWindow;
    InternetBotDatabaseDialog *m_internetWindow = nullptr;
    // Adding to the document from a database window needs a document that loaded.
    bool documentChosen() const;
};
