// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class AddModDialog;
class CommandTable;
class WindowSeam;
struct NewDocumentResult;

// The File menu's commands on the tree of MODs and documents.
class TreeCommands
{
public:
    TreeCommands(WindowSeam &window, AddModDialog &addMod);

    void registerCommands(CommandTable &table);

    void openConfigFile();
    void addConfigFile();
    void saveDocument();
    void saveDocumentAs();
    void addMod();
    void editName();
    void deleteNode();

private:
    // The chosen MOD node; 0 with a message when a MOD is not chosen.
    int selectedModNode();
    void showNewDocumentResult(const NewDocumentResult &result);

    WindowSeam &m_window;
    AddModDialog &m_addMod;
};
