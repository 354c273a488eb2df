// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QImage;

#include <optional>

// What a downloaded map pack (.pk3) brings, read with the scan's reader and
// its checks, before it goes into the game: nothing is extracted or written.
// Then the same against the game folder: the files of the game's own
// archives it would override or be overridden by in the game's load order,
// and the maps the game already has.
namespace MapPack {

enum class Severity
{
    Note,    // said, changes nothing
    Warning, // the pack works, but not only as a map pack does
    Error,   // a trait the scan refuses: the pack does not go into the game
};

struct Finding
{
    Severity severity = Severity::Note;
    QString message;
};

struct Map
{
    QString name;      // of maps/NAME.bsp, lower case
    QString longName;  // of its arena entry
    QStringList types; // the gametypes of its arena entry
    bool arena = false;
    bool levelshot = false;
    QString levelshotMember; // its name in the pack, when it has one
};

struct BotFile
{
    QString member;
    QStringList names;
};

struct Report
{
    QString file; // the pack's file name
    bool opened = false;
    QList<Map> maps;
    QList<BotFile> bots;
    // Every file member (lower case), by kind: "maps", "levelshots",
    // "textures", "models", "sounds", "scripts", "game code", "other".
    QMap<QString, QStringList> kinds;
    QList<Finding> findings;
    // Of the pack's maps, those the game's other archives have too (by compare()).
    QStringList mapsTheGameHas;

    bool has(Severity severity) const;
    // 0 clean, 1 warnings, 2 errors: as the config check.
    int exitCode() const;
};

// The kinds in the order they are shown.
const QStringList &kindNames();

// What the pack at path holds, and the faults of its own.
Report inspect(const QString &path);

// A map's levelshot as a picture, read from the pack (JPEG, PNG or TGA, at
// most the scan's bound for pictures); a null image when it cannot be.
QImage levelshot(const QString &path, const Map &map);

// The pack as it would lie in the MOD folder mod of gameFolder (ending with
// "/") under installedName: what it overrides and clashes with.
void compare(Report &report, const QString &gameFolder, const QString &mod, const QString &installedName);

// The archives of a MOD folder in the game's load order (the base folder's
// first when mod is another), each as a path.
QStringList loadOrder(const QString &gameFolder, const QString &mod);

// The game's base folder: "baseq3", or "baseoa" where the game folder has
// that and no baseq3/pak0.pk3.
QString baseFolder(const QString &gameFolder);

} // namespace MapPack
