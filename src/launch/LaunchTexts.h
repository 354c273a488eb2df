// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of starting the game and of the extra cfg files.
namespace LaunchTexts {

inline const QString kGiveCfgName = QStringLiteral("Give a config file name");
inline const QString kNoFileToDelete = QStringLiteral("No file found for delete");

// The general error box when the desktop's text editor cannot be started.
inline const QString kNoTextEditor = QStringLiteral("No text editor could be started for this file");

// When the desktop's editor cannot show a file: why, what to do, and the offer
// of Fragkit's own read-only view.
inline QString editorFailed(const QString &file, const QString &why)
{
    return QStringLiteral("%1 cannot be opened in a text editor. %2\n\nInstall a terminal program, or make "
                          "another editor the desktop's choice for text files (for instance xdg-mime default "
                          "org.gnome.TextEditor.desktop text/plain).\n\nShow the file here, read only?")
        .arg(file, why);
}
inline QString cannotShow(const QString &file, const QString &reason)
{
    return QStringLiteral("%1 cannot be read: %2").arg(file, reason);
}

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
