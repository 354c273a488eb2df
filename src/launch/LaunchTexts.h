// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of starting the game and of the extra cfg files.
namespace LaunchTexts {

inline const QString kGiveCfgName = QStringLiteral("Give a config file name");
inline const QString kNoFileToDelete = QStringLiteral("No file found for delete");

// The general error box when the desktop's text editor cannot be started.
inline const QString kNoTextEditor = QStringLiteral("No text editor could be started for this file");

// The status bar when the started server's program could not be started.
inline const QString kNotStarted = QStringLiteral("The server program could not be started");

inline QString serverAlreadyAnswers(const QString &where, const QString &name, const QString &map)
{
    return QStringLiteral("A server already answers on %1 (%2, map %3).\nStart another one anyway?")
        .arg(where, name, map);
}
inline QString cannotCopy(const QString &file, const QString &target, const QString &reason)
{
    return QStringLiteral("%1 cannot be copied to %2: %3").arg(file, target, reason);
}

inline QString deleteCfgQuestion(const QString &name)
{
    return QStringLiteral("Are u sure to delete the file ") + name;
}

} // namespace LaunchTexts
