// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of the pak scanner, the map rotation editor and the levelshot preview.
namespace MapsTexts {

// Declared inline, each constant is one object shared by every source that includes this header,
// and QStringLiteral lays its characters out at compile time, so using one allocates nothing.
inline const QString kMapCatalogue = QStringLiteral("Maplist.dat");
inline const QString kMapCatalogueTemp = QStringLiteral("Maplist.tmp");
inline const QString kBotModelList = QStringLiteral("BotList.dat");
inline const QString kLevelshotsFolder = QStringLiteral("levelshots");
inline const QString kScriptsFolder = QStringLiteral("scripts");
// A bots scan's own folders: each game folder's bots.txt, and the player models' portraits.
inline const QString kBotNamesFolder = QStringLiteral("botnames");
inline const QString kPortraitsFolder = QStringLiteral("portraits");

inline const QString kSearchComplete = QStringLiteral("Search compleet");
inline const QString kDamagedPaks = QStringLiteral("Some PK3 files are damaged");
inline const QString kAskScan = QStringLiteral("There are no maps found, Would you like searce for maps ?");
inline const QString kSelectMapFirst = QStringLiteral("Select a map first");
inline const QString kRemoveAllMaps = QStringLiteral("Are u sure to remove all maps ?");
inline const QString kNoMapsFound =
    QStringLiteral("There are no maps found, Goto [option/Scan for maps] in the menu");
inline const QString kGametypeTooltip = QStringLiteral(
    "This g_gametype is use in the map rotation so u can change the gametype when the map change");
inline const QString kGametypeNotInUse = QStringLiteral("g_gametype (not in use)");
inline const QString kQuakeMap = QStringLiteral("Quake III Arena Map");

// Installing a map pack from the window.
inline const QString kInstallMapPack = QStringLiteral("Install Map Pack...");
// Qt's file filter form: the patterns inside the parentheses select the files, and the words
// before them are for the reader.
inline const QString kPackFilter = QStringLiteral("Map packs (*.pk3)");
// PakInstallDialog shows this as the single row of its findings list when a report has no
// findings.
inline const QString kPackClean = QStringLiteral("Nothing to say: a plain map pack.");
inline const QString kNoGameFolderForPack =
    QStringLiteral("Fragkit does not know the game folder yet: choose it in Option, Settings first.");
inline QString packSummary(const QString &file, int maps, int botFiles, const QString &target)
{
    // Each arg call fills the lowest numbered marker still left, so the calls must keep the order
    // file, maps, botFiles, target. With 3 maps and 2 bot files the text reads "brings 3 map(s)
    // and 2 bot file(s)"; the "(s)" spares a separate singular.
    return QStringLiteral("%1 brings %2 map(s) and %3 bot file(s). Install puts it in %4 and scans the maps.")
        .arg(file)
        .arg(maps)
        .arg(botFiles)
        .arg(target);
}
inline QString replacePack(const QString &target)
{
    return QStringLiteral("%1 is there already. Replace it with this pack?").arg(target);
}
inline QString packNotInstalled(const QString &reason)
{
    // No full stop is added after the reason, so the sentence ends the way the reason does.
    return QStringLiteral("The pack is not installed: %1").arg(reason);
}

inline QString scanningFolder(const QString &folder, int done, int total)
{
    // done counts the archives already finished, so the one being read is done + 1: with done 0
    // and total 12 the text says "archive 1 of 12". It must stay below total, or the text would
    // name archive 13 of 12.
    return QStringLiteral("Reading the archives of %1 (archive %2 of %3)")
        .arg(folder)
        .arg(done + 1)
        .arg(total);
}
inline QString anotherScanRuns(const QString &folder)
{
    return QStringLiteral("Another scan is running in %1; scan again when it is done.").arg(folder);
}
inline QString cannotWriteIn(const QString &what, const QString &reason)
{
    // Both texts go in through a single arg call, which replaces the two markers at once: a "%2"
    // inside what is copied as it stands instead of being filled with the reason.
    return QStringLiteral(
               "The scan cannot write %1: %2\nThe archives are not at fault; the old scan is kept.")
        .arg(what, reason);
}
inline QString gameFolderUnreadable(const QString &folder, const QString &reason)
{
    return QStringLiteral("The game folder %1 cannot be read: %2").arg(folder, reason);
}
inline QString noArchives(const QString &folder)
{
    // Starts in lower case and has no full stop, so it can be set into another sentence as its
    // reason.
    return QStringLiteral("no .pk3 archive found in %1").arg(folder);
}
inline QString noArenaList(const QString &folder)
{
    return QStringLiteral(
               "The game's own list of arenas (scripts/arenas.txt of baseq3/pak0.pk3) is not in %1: "
               "the maps of the other arena scripts are listed.")
        .arg(folder);
}
// The colon at the end of this text and of the three below leads into a list that the caller adds.
inline const QString kLeftOutNames = QStringLiteral(
    "These maps and bots were left out: their names would give the server a command of its own:");
inline const QString kSkippedMembers = QStringLiteral("These members were left out:");
inline const QString kDamagedArchives =
    QStringLiteral("Nothing was changed. These archives cannot be read whole:");
// Kept apart from the damaged archives because the remedy differs. PakArchive::open draws a
// similar line: a refused permission or a folder sets unreadable, while a file that is no zip
// archive does not.
inline const QString kUnreadable = QStringLiteral("Nothing was changed. These archives or folders cannot be "
                                                  "read (they are not damaged; check their permissions):");

} // namespace MapsTexts
