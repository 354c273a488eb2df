// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The messages of the check. Each says what is wrong and what to do.
namespace CheckTexts {

// Builds the sentences that report problems in a server setup. Messages without values are
// constants; the others are functions that put the caller's values into fixed text. Nothing here
// tests whether a problem exists: the caller decides that and must pass values that fit the
// sentence. Names are set in double quotes by quoted, and didYouMean supplies the optional
// suggestion at the end.
inline QString quoted(const QString &text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

// The leading space belongs to the result, so callers can append it without a test. A nearest name
// of "q3dm17" adds the question after a space; an empty one adds nothing.
inline QString didYouMean(const QString &nearest)
{
    return nearest.isEmpty() ? QString()
                             : QStringLiteral(" Did you mean ") + quoted(nearest) + QStringLiteral("?");
}

// As inline constants these are one object each for the whole program, however many files include
// the header.
inline const QString kEmptyRotation = QStringLiteral(
    "The map rotation is empty, so Start stops with \"Please add maps first\". Add maps with the Maps tab's "
    "pop-up menu.");
inline const QString kMapsNotScanned =
    QStringLiteral("The maps are not scanned, so the rotation cannot be checked. Use Option, Scan for maps.");
inline const QString kBotsNotScanned = QStringLiteral(
    "The game's bots are not scanned, so the bot names cannot be checked. Use Option, Scan for bots.");
inline const QString kNoRconPassword = QStringLiteral(
    "No rcon password is set, so the remote console cannot reach this server. Give rconpassword a value "
    "and the type set.");
inline const QString kDefaultRconPassword =
    QStringLiteral("The rcon password is still the built-in default, which anyone can look up. Choose a "
                   "password of your own.");

// nearest is the closest known name, or empty when there is none to suggest; the sentence is
// complete without it.
inline QString unknownMap(const QString &map, const QString &nearest)
{
    return QStringLiteral("The map ") + quoted(map) +
           QStringLiteral(" is not among the scanned maps; the server cannot load it and the rotation stops "
                          "there.") +
           didYouMean(nearest);
}

// types is the list as ready text, not separate names. When it is empty the sentence reads "its
// arena lists no gametype".
inline QString gametypeNotInArena(const QString &map, const QString &gametype, const QString &types)
{
    return QStringLiteral("The map ") + quoted(map) + QStringLiteral(" is not made for ") + gametype +
           QStringLiteral(": its arena lists ") + (types.isEmpty() ? QStringLiteral("no gametype") : types) +
           QStringLiteral(". Choose one of those, or another map.");
}

// Speaks of all three limits, so it fits only a map for which time, frags and captures are all
// unlimited.
inline QString neverEnds(const QString &map)
{
    return QStringLiteral("The map ") + quoted(map) +
           QStringLiteral(
               " has no time, frag or capture limit, so it never ends and the rotation stops there. "
               "Give it a limit.");
}

inline QString unknownBot(const QString &name, const QString &nearest)
{
    return QStringLiteral("The game defines no bot ") + quoted(name) +
           QStringLiteral(", so the server will not add it.") + didYouMean(nearest);
}

// bots is the position of the bot being reported, not the total. With 9 and 8 it reads "This is
// bot 9, but sv_maxclients gives 8 slots", and the bots after it are covered by the same message.
inline QString tooManyBots(int bots, int slots)
{
    return QStringLiteral("This is bot ") + QString::number(bots) +
           QStringLiteral(", but sv_maxclients gives ") + QString::number(slots) +
           QStringLiteral(
               " slots: it and the bots after it find no place. Raise sv_maxclients or remove bots.");
}

// Worded as a possibility: a cvar missing from the catalogue may still be known to the game.
inline QString unknownCvar(const QString &cvar, const QString &nearest)
{
    return QStringLiteral("The catalogue knows no cvar ") + quoted(cvar) +
           QStringLiteral("; the game may ignore it.") + didYouMean(nearest);
}

// tab and row name the other setting, the one that wins, while the message itself belongs to the
// row without effect. The row is printed as given, so it must already be counted the way the user
// sees it.
inline QString setAgain(const QString &cvar, const QString &tab, int row)
{
    return cvar + QStringLiteral(" is set again on the ") + tab + QStringLiteral(" tab, row ") +
           QString::number(row) + QStringLiteral(", which wins; this row has no effect. Remove one of them.");
}

// Takes the value as text, so that input which is no number, such as "abc", can be quoted just
// like 70000.
inline QString badPort(const QString &value)
{
    return QStringLiteral("The port ") + quoted(value) +
           QStringLiteral(" is not a whole number from 1 to 65535. Give the server a port in that range.");
}

inline QString baseArchiveMissing(const QString &archive)
{
    return QStringLiteral("The game folder has no ") + archive +
           QStringLiteral(": the server cannot start without the game's own data. Install the game's data "
                          "there.");
}
// Names are joined with commas, so two missing archives read "a.pk3, b.pk3". The list must hold at
// least one name, or the sentence has a gap. openArena changes only the reason given after the
// names.
inline QString patchArchivesMissing(const QStringList &archives, bool openArena)
{
    return QStringLiteral("The game folder lacks ") + archives.join(QStringLiteral(", ")) +
           (openArena ? QStringLiteral(": OpenArena's package ships them, and its clients expect them.")
                      : QStringLiteral(": clients of the 1.32 release cannot join a pure server without them."));
}
// The order of the arguments matters: later must be the archive loaded after first, since the text
// says its map is the one played. Swapped, it would point the user to the wrong pack.
inline QString mapInTwoArchives(const QString &map, const QString &first, const QString &later)
{
    return QStringLiteral("The map ") + quoted(map) + QStringLiteral(" is in ") + first + QStringLiteral(" and in ") +
           later + QStringLiteral("; the game loads ") + later +
           QStringLiteral(" later, so its map is played. Remove the pack you do not want (fragkit-cli pak "
                          "remove).");
}

// mod is the directory's name, as looked for in the game folder.
inline QString modMissing(const QString &mod)
{
    return QStringLiteral("The MOD directory ") + quoted(mod) +
           QStringLiteral(
               " is not in the game folder, so the server starts without the MOD. Install the MOD, "
               "or keep the setup under the MOD it is for.");
}

} // namespace CheckTexts
