// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "maps/MapScanner.h"

class CommandTable;
class MapEditorDialog;
class WindowSeam;

// The Maps tab's pop-up menu, the Option menu's two scans and its map-pack install.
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
    // Inspects a map pack (the one given, else one chosen in a file dialog),
    // shows what it brings and, on Install, copies it into the current MOD
    // folder of the game folder and scans the maps.
    void InstallMapPack(const QString &given = QString());

private:
    // Runs a scan with a progress dialog whose Cancel puts everything back, then its messages.
    void scan(MapScanner::Kind kind);
    // Asks to scan when no map catalogue exists yet; false when the user says No.
    bool haveCatalogue();

    WindowSeam &m_window;
    MapEditorDialog &m_editor;
};
