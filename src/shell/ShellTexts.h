// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of start-up, the main window and the settings dialog.
namespace ShellTexts {

inline const QString kAlreadyLoaded = QStringLiteral("The program is already loaded in the memory");
inline const QString kNoGameFolderQuestion = QStringLiteral("The Quake3 directory is not found") + u'\n' +
                                             QStringLiteral("Do you want add this directory ?");
inline const QString kNoGameFolderEnd =
    QStringLiteral("Fragkit wil not work because there is no Quake3 directory found");
inline const QString kSaveChanges = QStringLiteral("Save changes ?");
inline const QString kInternetChanged =
    QStringLiteral("Your internet settings are change, You must restart fragkit");
inline const QString kWebsiteTooltip = QStringLiteral("Goto the Fragkit website");
// What the settings dialog asks for when the game folder is missing.
inline const QString kChooseGameFolder = QStringLiteral(
    "Choose the folder that holds the game's server or game program (Quake3.exe, ioq3ded, ioquake3 or "
    "openarena) with the ... button.");
inline QString gameFolderTooLong(int length)
{
    return QStringLiteral(
               "The settings file can hold a game folder of at most 100 characters, and this one has "
               "%1. Move the game to a shorter path, or make a link to it from one.")
        .arg(length);
}
inline const QString kGameFolderUnstorable =
    QStringLiteral("The settings file cannot hold this game folder: its path has characters outside "
                   "Windows-1252. Move the game to a plain path, or make a link to it from one.");
inline const QString kOnlyOnCommandLine = QStringLiteral("This works only on the CommandLine tab");
inline const QString kMakeColumnsAlike = QStringLiteral("Make all ColumnHeaders like this ColumnHeaders");

inline QString modNotFound(const QString &text, const QString &directory)
{
    return QStringLiteral("The MOD [") + text + QStringLiteral("] is not found in the [") + directory +
           QStringLiteral("] directory") + QStringLiteral("\n\n") +
           QStringLiteral("1. Make a directory named [") + directory +
           QStringLiteral("] on the Quake3 directory") + u'\n' + QStringLiteral("2. Copy the MOD [") + text +
           QStringLiteral("] to this directory");
}

// fragkit-cli wrote the document while the window had changes of it.
inline QString changedOutside(const QString &setup, const QString &file)
{
    return QStringLiteral("The setup %1 was changed by another program (%2).\n\n"
                          "Load it as it is now, and drop the changes made here?")
        .arg(setup, file);
}

// The MOD nodes shown open in the tree, kept across restarts.
inline const QString kExpandedKey = QStringLiteral("Expanded");

// Addresses of the help menu; the home page is the build's own.
inline const QString kGameWebsite = QStringLiteral("https://www.idsoftware.com/");
inline const QString kNewsSiteName = QStringLiteral("Quake3World");
inline const QString kNewsWebsite = QStringLiteral("https://www.quake3world.com/");

// A document file of more than its header that gave no row.
constexpr qint64 kEmptyDocumentSize = 13; // "[Fragkit_6]" and CR LF
inline QString rowsNotRead(const QString &file)
{
    return QStringLiteral(
               "No row could be read from %1, although the file is not empty: it is not a document as "
               "Fragkit writes them (its lines may end with LF alone, as a Linux editor writes them).\n"
               "Saving it would replace what it holds with the rows shown, none.")
        .arg(file);
}
inline QString saveOverUnreadRows(const QString &file)
{
    return QStringLiteral("No row could be read from %1. Save over it anyway, replacing what it holds?")
        .arg(file);
}

// The right side of the main window while no document is chosen.
inline const QString kChooseSetup =
    QStringLiteral("Choose a setup in the tree, or add one with File, Add Config File");
inline const QString kScanForMaps = QStringLiteral("Option, Scan for maps reads your game's maps");

} // namespace ShellTexts
