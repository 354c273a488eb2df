// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of the pak scanner, the map rotation editor and the levelshot preview.
namespace MapsTexts {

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

// The scanner stops before it changes anything when unzip cannot run.
inline QString unzipNotStarted(const QString &reason)
{
    return QStringLiteral("The unzip program could not be started: ") + reason +
           QStringLiteral("\nInstall Info-ZIP unzip (the Debian package unzip) and scan again.");
}
inline QString scanningFolder(const QString &folder, int done, int total)
{
    return QStringLiteral("Reading the archives of %1 (%2 of %3)").arg(folder).arg(done + 1).arg(total);
}

} // namespace MapsTexts
