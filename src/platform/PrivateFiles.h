// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

// Files that can hold the rcon password (documents, the generated configs and
// their copies) are for their owner alone, as careful tools keep secrets: made
// 0600, and narrowed to that when they were wider.
namespace PrivateFiles {

// Read and write for the owner, nothing for anyone else.
constexpr QFileDevice::Permissions kPrivate =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// Makes an open file (a QSaveFile's new file too) private: its owner's
// rights kept, everyone else's taken. True when anything was taken.
bool narrow(QFileDevice &file);

// Narrows the files of the program folder that can hold the password and are
// readable by others: the documents in "Data" and "configs", "Fragkit.cfg" and
// "pbsv.cfg". The files it narrowed.
QStringList narrowExisting(const QString &programFolder);

// The sentence that tells the user which files were narrowed.
QString narrowedNote(const QStringList &files);

// The mode a copy of a private file gets in a folder of the game: private, or,
// when the folder belongs to another user or group (a server run by an account
// of its own), readable by that folder's group, whose number is set in group.
QFileDevice::Permissions copyPermissions(const QString &folder, uint *group);

} // namespace PrivateFiles
