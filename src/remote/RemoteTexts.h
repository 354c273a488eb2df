// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of the remote console.
namespace RemoteTexts {

inline const QString kSeparator = QString(40, u'=');
inline const QString kPasswordKey = QStringLiteral("Rcon_Pass");
// The password the console shows until the user gives one.
inline const QString kDefaultPassword = QStringLiteral("zebrafin");
inline const QString kBadPort = QStringLiteral("The server port must be a whole number from 1 to 65535");
inline const QString kNotRemembered = QStringLiteral(
    "The rcon password cannot be remembered: no credential store of the desktop answers. It is used until "
    "Fragkit ends.");

inline QString noReply(const QString &where)
{
    return QStringLiteral("No reply from %1 within two seconds: the server may be down, the password wrong, or "
                          "its rcon rate limit hit.")
        .arg(where);
}
inline const QString kNoSetup = QStringLiteral("Choose a setup in the tree first: its address, port and rcon "
                                               "password are taken from it.");

inline QString hostNotFound(const QString &host, const QString &reason)
{
    return QStringLiteral("The server ") + host + QStringLiteral(" cannot be found: ") + reason;
}

} // namespace RemoteTexts
