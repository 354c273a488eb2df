// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "maps/MapScanner.h"

class CommandTable;
class MapEditorDialog;
class WindowSeam;

// The Maps tab's pop-up menu and the Option menu's two scans.
class MapCommands
{
public:
    MapCommands(WindowSeam &window, MapEditorDialog &editor);

    void registerCommands(CommandTable &table);

    void AddMapCommand();
    void EditMapCommand();
    void RemoveMapCommand();
    void RemoveAllMapsCommand();
    void ScanForMaps();
    void ScanForBots();

private:
    // Runs a scan with a progress dialog whose Cancel puts everything back, then its messages.
    void scan(MapScanner::Kind kind);
    // Asks to scan when no map catalogue exists yet; false when the user says No.
    bool haveCatalogue();

    WindowSeam &m_window;
    MapEditorDialog &m_editor;
};
