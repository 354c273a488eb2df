// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/MapPack.h"

#include "document/ConsoleName.h"
#include "maps/BotScript.h"
#include "maps/LoadTGA.h"
#include "maps/MapCatalogue.h"
#include "maps/MapScanner.h"
#include "maps/PakArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace MapPack {

namespace {

// A member's name the game and the scan can take as it is: text, no control
// character or backslash, no absolute path and no "..".
QString nameFault(const PakArchive::Member &member)
{
    // The text returned completes the sentence "The name of the member X ..." in inspect, and an
    // empty one means no fault. The first fault found is the one told.
    if (!member.textName)
        return u"is no UTF-8 text"_s;
    if (member.name.startsWith(u'/'))
        return u"is an absolute path"_s;
    // Whole path parts are compared, so "maps/../x" is caught while "maps/a..b.bsp" passes.
    if (member.name.split(u'/').contains(u".."_s))
        return u"climbs out of its folder with \"..\""_s;
    for (const QChar c : member.name) {
        // Other_Control adds the range U+0080 to U+009F to the two explicit tests.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\\' || c.category() == QChar::Other_Control)
            return u"holds a control character or a backslash"_s;
    }
    return {};
}

QString kindOf(const QString &lower)
{
    // Expects a lower-case name. Without a slash indexOf gives -1 and left(-1) returns the whole
    // name, so "readme.txt" matches no folder and ends as "other".
    const QString folder = lower.left(lower.indexOf(u'/'));
    // Tested before the folders, so a library counts as game code wherever it lies, even as
    // "maps/x.so".
    if (lower.startsWith(u"vm/"_s) || lower.endsWith(u".so"_s) || lower.endsWith(u".dll"_s) ||
        lower.endsWith(u".dylib"_s))
        return u"game code"_s;
    if (folder == u"maps"_s)
        return u"maps"_s;
    if (folder == u"levelshots"_s)
        return u"levelshots"_s;
    if (folder == u"textures"_s || folder == u"gfx"_s || folder == u"env"_s)
        return u"textures"_s;
    if (folder == u"models"_s)
        return u"models"_s;
    if (folder == u"sound"_s || folder == u"music"_s)
        return u"sounds"_s;
    if (folder == u"scripts"_s)
        return u"scripts"_s;
    return u"other"_s;
}

// The map of a member: "maps/NAME.bsp" directly in maps/; empty else.
QString mapOf(const QString &lower)
{
    if (!lower.startsWith(u"maps/"_s) || !lower.endsWith(u".bsp"_s) || lower.count(u'/') != 1)
        return {};
    // Cuts the 5 characters of "maps/" and the 4 of ".bsp": "maps/q3dm1.bsp" has 14, so mid(5, 5)
    // gives "q3dm1". For "maps/.bsp" the result is empty, which callers take as no map.
    return lower.mid(5, lower.size() - 9);
}

// One brace block of an arena script; keys other than map, longname and type are dropped.
struct ArenaEntry
{
    QString map;
    QString longName;
    QStringList types;
};

// The entries of an arena script, read as the scan reads them.
QList<ArenaEntry> arenaEntries(const QByteArray &bytes)
{
    QList<ArenaEntry> entries;
    ArenaEntry current;
    bool open = false;
    for (const QString &sourceLine : QString::fromLatin1(bytes).split(u'\n')) {
        for (const QString &line : MapCatalogue::tempLines(sourceLine)) {
            // An opening brace starts afresh, so a block that was not closed before it is lost.
            if (line == u"{"_s) {
                current = {};
                open = true;
                continue;
            }
            // A block counts once it is closed and has named a map. A stray closing brace adds
            // nothing, and neither does a block still open at the end of the file.
            if (line == u"}"_s) {
                if (open && !current.map.isEmpty())
                    entries.append(current);
                open = false;
                continue;
            }
            static const QRegularExpression space(u"\\s"_s);
            const qsizetype blank = line.indexOf(space);
            // Skips text outside a block and keys without a value.
            if (!open || blank < 0)
                continue;
            const QString key = line.left(blank);
            // The value keeps its inner blanks and loses one pair of quotes: longname "Hidden
            // Fort" gives Hidden Fort. A type value is split at spaces, so "ffa  team" gives two
            // types despite the double space. If a key is repeated, the last one counts.
            QString value = line.mid(blank).trimmed();
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            if (key == u"map"_s)
                current.map = value;
            else if (key == u"longname"_s)
                current.longName = value;
            else if (key == u"type"_s)
                current.types = value.split(u' ', Qt::SkipEmptyParts);
        }
    }
    return entries;
}

bool isBaseArchive(const QString &path, const QString &baseDir)
{
    // True for "pak0.pk3" directly in the base folder, false for a "pak0.pk3" in a MOD folder. The
    // paths are compared as text, without resolving links.
    return QFileInfo(path).absolutePath() == QFileInfo(baseDir).absoluteFilePath() &&
           QFileInfo(path).fileName().toLower().startsWith(u"pak"_s);
}

} // namespace

bool Report::has(Severity severity) const
{
    return std::any_of(findings.cbegin(), findings.cend(),
                       [&](const Finding &f) { return f.severity == severity; });
}

int Report::exitCode() const
{
    // The worst severity decides: one error among ten warnings gives 2, and notes alone give 0.
    return has(Severity::Error) ? 2 : has(Severity::Warning) ? 1 : 0;
}

const QStringList &kindNames()
{
    // These are the words kindOf returns and thus the keys of Report::kinds; a kind added there
    // has to be added here too.
    static const QStringList names = {u"maps"_s,   u"levelshots"_s, u"textures"_s,  u"models"_s,
                                      u"sounds"_s, u"scripts"_s,    u"game code"_s, u"other"_s};
    return names;
}

// Judges a pack by itself. A first pass over the directory sorts the members and notes maps,
// levelshots and scripts without unpacking anything. A second pass reads the scripts for bots and
// arenas, and a last one joins the maps with their arena entry and levelshot by lower-case name.
// Problems become findings and the work goes on with the next member; only a pack that cannot be
// opened ends it early.
Report inspect(const QString &path)
{
    Report report;
    report.file = QFileInfo(path).fileName();
    auto finding = [&](Severity severity, const QString &message) {
        report.findings.append({severity, message});
    };
    PakArchive::OpenError openError;
    const std::unique_ptr<PakArchive> archive = PakArchive::open(path, &openError);
    if (!archive) {
        finding(Severity::Error, u"The pack cannot be read: "_s + openError.reason);
        return report;
    }
    // compare relies on this flag and does nothing for a pack that could not be opened.
    report.opened = true;
    const qint64 archiveSize = QFileInfo(path).size();
    qint64 declared = 0;
    QHash<QString, QString> levelshots; // map name, member
    QList<qint64> scripts;              // arena and bot scripts, read below
    QStringList scriptNames;
    for (qint64 i = 0; i < archive->count(); ++i) {
        const PakArchive::Member member = archive->member(i);
        if (member.folder)
            continue;
        // A name that is not UTF-8 is shown from its raw bytes in percent form, a byte FF as
        // "%FF", with slashes kept, so the message stays readable.
        const QString shownName =
            member.textName ? member.name : QString::fromLatin1(member.rawName.toPercentEncoding("/"));
        // A member refused by this check or the next two is left out of the kinds, maps,
        // levelshots and scripts, so the later steps see only names that passed.
        if (member.special) {
            finding(
                Severity::Error,
                u"The member %1 is a link or another special file, which no game data is"_s.arg(shownName));
            continue;
        }
        if (member.encrypted) {
            finding(
                Severity::Error,
                u"The member %1 is encrypted: the game cannot read it, and nobody is asked for a password"_s
                    .arg(shownName));
            continue;
        }
        if (const QString why = nameFault(member); !why.isEmpty()) {
            finding(Severity::Error, u"The name of the member %1 %2"_s.arg(shownName, why));
            continue;
        }
        declared += member.size;
        // Lookups use the lower-case name, so "Maps/Q3DM1.bsp" and "levelshots/q3dm1.tga" belong
        // together. The original spelling is kept for the levelshot's member name.
        const QString lower = member.name.toLower();
        report.kinds[kindOf(lower)].append(lower);
        if (const QString map = mapOf(lower); !map.isEmpty())
            report.maps.append({map, {}, {}, false, false, {}});
        // The map name ends at the first dot: "levelshots/q3dm1.jpg.tga" is filed under "q3dm1".
        // Of two pictures for one map, the later member replaces the earlier.
        if (lower.startsWith(u"levelshots/"_s) && lower.count(u'/') == 1)
            levelshots.insert(QFileInfo(lower).completeBaseName().section(u'.', 0, 0), member.name);
        if (lower.startsWith(u"scripts/"_s) && lower.count(u'/') == 1 &&
            (lower.endsWith(u".arena"_s) || lower.endsWith(u".bot"_s) || lower == u"scripts/bots.txt"_s ||
             lower == u"scripts/arenas.txt"_s)) {
            // Checked on the declared size, before anything is read. The script is still listed
            // among the kinds.
            if (member.size > MapScanner::kMaxScript) {
                finding(Severity::Error,
                        u"The script %1 declares %2 bytes, more than a script can be (1 MB)"_s.arg(lower).arg(
                            member.size));
                continue;
            }
            // scripts and scriptNames grow together, since the reading loop uses one index for
            // both.
            scripts.append(i);
            scriptNames.append(lower);
        }
    }
    // A few kilobytes that unpack to gigabytes: what the scan calls a bomb.
    // Nothing of it is unpacked, its scripts neither.
    if (declared > MapScanner::kArchiveBudgetFactor * std::max<qint64>(archiveSize, 1)) {
        finding(Severity::Error, u"Its members declare %1 bytes, more than %2 times the pack's own size: a zip "
                                 u"bomb, not game data; its scripts are not read"_s.arg(declared)
                                     .arg(MapScanner::kArchiveBudgetFactor));
        // With both lists empty the reading loop does nothing. The maps are still checked below,
        // and each one with an acceptable name then gets the warning about a missing arena entry.
        scripts.clear();
        scriptNames.clear();
    }

    QHash<QString, ArenaEntry> arenas;
    for (qsizetype k = 0; k < scripts.size(); ++k) {
        QString reason;
        const auto bytes = archive->read(scripts[k], &reason);
        // A damaged script costs just its own content; the remaining ones are still read.
        if (!bytes) {
            finding(Severity::Error, u"The member %1 is damaged: %2"_s.arg(scriptNames[k], reason));
            continue;
        }
        if (scriptNames[k].endsWith(u".bot"_s) || scriptNames[k] == u"scripts/bots.txt"_s) {
            const QStringList names = BotScript::names(*bytes);
            // The names are recorded before they are checked, so the report also lists a bot whose
            // name is then found faulty.
            report.bots.append({scriptNames[k], names});
            for (const QString &name : names) {
                if (const QString why = ConsoleName::fault(name, ConsoleName::Kind::Word); !why.isEmpty())
                    finding(Severity::Error,
                            u"The bot %1 of %2 %3"_s.arg(ConsoleName::shown(name), scriptNames[k], why));
            }
            continue;
        }
        for (const ArenaEntry &entry : arenaEntries(*bytes)) {
            if (const QString why = ConsoleName::fault(entry.map, ConsoleName::Kind::Word); !why.isEmpty()) {
                finding(Severity::Error, u"The arena of %1 names the map %2, which %3"_s.arg(
                                             scriptNames[k], ConsoleName::shown(entry.map), why));
                continue;
            }
            // The key is lower-case because report.maps holds lower-case names. If two entries
            // name the same map, the one read last replaces the other, and an entry for a map the
            // pack lacks is not used.
            arenas.insert(entry.map.toLower(), entry);
        }
    }
    for (Map &map : report.maps) {
        if (const QString why = ConsoleName::fault(map.name, ConsoleName::Kind::Word); !why.isEmpty()) {
            finding(Severity::Error, u"The map %1 %2"_s.arg(ConsoleName::shown(map.name), why));
            // A map with a faulty name stays in the report, but without arena or levelshot
            // details.
            continue;
        }
        if (const auto it = arenas.constFind(map.name); it != arenas.cend()) {
            map.arena = true;
            map.longName = it->longName;
            map.types = it->types;
        } else {
            finding(
                Severity::Warning,
                u"The map %1 has no arena entry, so no gametype: the map editor lists it under Not Detect"_s
                    .arg(map.name));
        }
        map.levelshot = levelshots.contains(map.name);
        // value() gives an empty name when there is no levelshot.
        map.levelshotMember = levelshots.value(map.name);
        if (!map.levelshot)
            finding(Severity::Warning,
                    u"The map %1 has no levelshot: the map editor shows no picture of it"_s.arg(map.name));
    }
    if (!report.kinds.value(u"game code"_s).isEmpty())
        finding(Severity::Warning,
                u"The pack brings game code (%1): it changes the rules of every map, not only "
                u"its own"_s.arg(report.kinds.value(u"game code"_s).join(u", "_s)));
    return report;
}

QString baseFolder(const QString &gameFolder)
{
    // gameFolder must end with a slash. "baseoa" is chosen only if it exists and baseq3 has no
    // pak0.pk3; with both or neither present, the answer is "baseq3".
    if (!QFileInfo::exists(gameFolder + u"baseq3/pak0.pk3"_s) && QFileInfo(gameFolder + u"baseoa"_s).isDir())
        return u"baseoa"_s;
    return u"baseq3"_s;
}

QStringList loadOrder(const QString &gameFolder, const QString &mod)
{
    QStringList order;
    const QString base = baseFolder(gameFolder);
    // The base folder comes first, so the MOD's archives load later and win over it.
    QStringList folders{base};
    // The comparison ignores case, so a MOD given as "BaseQ3" does not list the base archives
    // twice.
    if (mod.compare(base, Qt::CaseInsensitive) != 0)
        folders.append(mod);
    for (const QString &folder : folders) {
        const QDir dir(gameFolder + folder);
        // The game reads a folder's archives in name order: a later one wins.
        for (const QString &pak : dir.entryList({u"*.pk3"_s}, QDir::Files, QDir::Name))
            order.append(dir.filePath(pak));
    }
    return order;
}

// Adds to an inspected report how the pack would stand among the installed archives. It works out
// the pack's place in the load order, then goes through those archives and looks for file names
// both have: the ones before that place lose to the pack, the others win over it.
void compare(Report &report, const QString &gameFolder, const QString &mod, const QString &installedName)
{
    if (!report.opened)
        return;
    const QString baseDir = gameFolder + baseFolder(gameFolder);
    const QString target = QDir(gameFolder + mod).filePath(installedName);
    QStringList order = loadOrder(gameFolder, mod);
    // Where the pack would lie: in place of a file of its name, else in name order.
    order.removeIf([&](const QString &path) {
        return QFileInfo(path).fileName() == installedName &&
               QFileInfo(path).absolutePath() == QFileInfo(target).absolutePath();
    });
    // Finds the index of the first archive that would load after the pack. With base/pak0.pk3,
    // mod/a.pk3 and mod/z.pk3, a pack mod/m.pk3 gets at = 2: the first two load before it and
    // z.pk3 after. If no later name follows in its folder, at stays at the end.
    qsizetype at = order.size();
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (QFileInfo(order[i]).absolutePath() == QFileInfo(target).absolutePath() &&
            QFileInfo(order[i]).fileName() > installedName) {
            at = i;
            break;
        }
    }
    QSet<QString> packFiles;
    // The kinds together hold the lower-case names of all members that passed inspect, so their
    // union is the pack's file list.
    for (const QStringList &members : std::as_const(report.kinds))
        for (const QString &member : members)
            packFiles.insert(member);
    QSet<QString> packMaps;
    for (const Map &map : std::as_const(report.maps))
        packMaps.insert(map.name);
    // A pack may name tens of thousands of maps: each is looked up, not searched for.
    QSet<QString> gameHas(report.mapsTheGameHas.cbegin(), report.mapsTheGameHas.cend());

    for (qsizetype i = 0; i < order.size(); ++i) {
        const bool before = i < at;
        const QString shown = QDir(gameFolder).relativeFilePath(order[i]);
        PakArchive::OpenError openError;
        const auto other = PakArchive::open(order[i], &openError, PakArchive::Checks::Directory);
        // An archive that cannot be opened gives a Note and is passed over, so one bad file in the
        // game folder does not stop the comparison.
        if (!other) {
            report.findings.append(
                {Severity::Note, u"%1 cannot be read to compare: %2"_s.arg(shown, openError.reason)});
            continue;
        }
        QStringList shared;
        QStringList clashes;
        for (qint64 k = 0; k < other->count(); ++k) {
            const PakArchive::Member member = other->member(k);
            if (member.folder || !member.textName)
                continue;
            const QString lower = member.name.toLower();
            if (packFiles.contains(lower))
                shared.append(lower);
            // A shared map file lands in both lists: it gets its own warning below and also counts
            // among the shared files.
            if (const QString map = mapOf(lower); !map.isEmpty() && packMaps.contains(map))
                clashes.append(map);
        }
        for (const QString &map : std::as_const(clashes)) {
            // A map found in three archives gives three warnings, one per archive, but is entered
            // once in mapsTheGameHas.
            if (!gameHas.contains(map)) {
                gameHas.insert(map);
                report.mapsTheGameHas.append(map);
            }
            report.findings.append(
                {Severity::Warning, u"The game already has the map %1, in %2; %3"_s.arg(
                                        map, shown,
                                        before ? u"the pack's is loaded later and wins"_s
                                               : u"that one is loaded later and wins over the pack's"_s)});
        }
        if (shared.isEmpty())
            continue;
        std::sort(shared.begin(), shared.end());
        // Lists at most five names in sorted order. With 7 shared files the text shows five and ",
        // ...", while the count in the message still says 7.
        const QString some = shared.mid(0, 5).join(u", "_s) + (shared.size() > 5 ? u", ..."_s : QString());
        if (before) {
            // Overriding one of the base folder's own pak files is a Warning; overriding another
            // archive is a Note.
            const bool base = isBaseArchive(order[i], baseDir);
            report.findings.append(
                {base ? Severity::Warning : Severity::Note,
                 u"The pack overrides %1 file(s) of %2%3: %4"_s.arg(shared.size())
                     .arg(shown, base ? u" (an archive of the game itself)"_s : QString(), some)});
        } else {
            report.findings.append(
                {Severity::Note,
                 u"%1 file(s) of the pack are overridden by %2, loaded later: %3"_s.arg(shared.size())
                     .arg(shown, some)});
        }
    }
}

} // namespace MapPack
