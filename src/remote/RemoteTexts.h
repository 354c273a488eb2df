// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of the remote console.
namespace RemoteTexts {

// Holds the sentences the remote console and its players pane show, beside a few short keys and
// the default password. Fixed texts are inline constants, so the files that include this header
// share one object for each. Texts that name a server, setup, map or player are functions, which
// put the caller's values into a finished sentence. Nothing here checks those values or keeps
// state.
inline const QString kSeparator = QString(40, u'=');
inline const QString kPasswordKey = QStringLiteral("Rcon_Pass");
// How often, in seconds, the players pane and the status bar ask a running server (0: never).
inline const QString kRefreshKey = QStringLiteral("Players_Refresh");
// The password the console shows until the user gives one.
inline const QString kDefaultPassword = QStringLiteral("zebrafin");
// The bounds are those of a usable port in a quint16: 65535 is its largest value, and 0 is left
// out.
inline const QString kBadPort = QStringLiteral("The server port must be a whole number from 1 to 65535");
inline const QString kNotRemembered = QStringLiteral(
    "The rcon password cannot be remembered: no credential store of the desktop answers. It is used until "
    "Fragkit ends.");

// The two seconds are written into the sentence, so a change to the waiting time has to be made
// here too.
inline QString noReply(const QString &where)
{
    return QStringLiteral(
               "No reply from %1 within two seconds: the server may be down, the password wrong, or "
               "its rcon rate limit hit.")
        .arg(where);
}
// Where the password the server refused came from, beside the replies.
inline const QString kRefusedDefault = QStringLiteral(
    "The server refused the password: it is Fragkit's default, not your server's. Take it From Setup, or "
    "type the server's rconpassword.");
// The four refusal texts pair with the window's PasswordSource values: Default, Kept, Setup and
// Typed. A new source needs a text of its own.
inline const QString kRefusedKept = QStringLiteral(
    "The server refused the password kept from an earlier session. Take it From Setup, or type the "
    "server's rconpassword.");
inline QString refusedSetup(const QString &setup)
{
    return QStringLiteral("The server refused the rconpassword of the setup \"%1\": it runs with another one.")
        .arg(setup);
}
inline const QString kRefusedTyped = QStringLiteral("The server refused the password typed here.");
inline const QString kNoSetup = QStringLiteral("Choose a setup in the tree first: its address, port and rcon "
                                               "password are taken from it.");

// The players pane.
inline const QString kChoosePlayer = QStringLiteral("Choose a player in the list first.");
inline const QString kCannotBan =
    QStringLiteral("This server cannot ban: it does not know the command banaddr.");
inline const QString kNoAddressToBan =
    QStringLiteral("This player has no address to ban: a bot plays on the server itself.");
inline const QString kUnsafeText = QStringLiteral("The text cannot hold a line break or \";\": the server "
                                                  "would take what follows for a command of its own.");
// A notice rather than a refusal like kUnsafeText: the text has gone out, with its quotes
// replaced.
inline const QString kQuotesSentAsApostrophes =
    QStringLiteral("The server drops double quotes from what it is sent: they went as apostrophes (').");
inline QString unsafeMapName(const QString &shownMap, const QString &why)
{
    // The reason continues the sentence after the map name, so it must be a phrase that starts
    // with a verb and has no full stop.
    return QStringLiteral("The map name %1 %2, so it is not sent.").arg(shownMap, why);
}
inline const QString kNoScannedMaps =
    QStringLiteral("There are no scanned maps to choose from: use Option, Scan for maps first.");
inline QString kickQuestion(const QString &name, int slot)
{
    return QStringLiteral("Kick %1 (slot %2) from the server?").arg(name).arg(slot);
}
inline QString banQuestion(const QString &address, const QString &name)
{
    // Both values go in with one arg call, which does not search inserted text again: a player
    // named "x%1" is shown as just that.
    return QStringLiteral("Ban the address %1 of %2 from the server?").arg(address, name);
}
inline const QString kRestartMapQuestion =
    QStringLiteral("Restart the map? Every player's score is reset to 0.");
inline QString changeMapQuestion(const QString &map)
{
    return QStringLiteral("Change the map to %1? Every player is taken there at once.").arg(map);
}

inline QString hostNotFound(const QString &host, const QString &reason)
{
    // Joined with + instead of arg, so a percent sign in the host or the reason is plain text.
    return QStringLiteral("The server ") + host + QStringLiteral(" cannot be found: ") + reason;
}

} // namespace RemoteTexts
