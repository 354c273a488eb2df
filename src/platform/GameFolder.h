// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What the program needs of the game's folder. The folder text ends with a
// separator; the rest of a path is appended to it directly.
namespace GameFolder {

// The folder holds "Quake3.exe", or an executable file (or a link to one) of the
// ioquake3 family: ioq3ded, ioquake3, quake3, openarena or openarena-server,
// alone or followed by "." and anything ("ioq3ded.x86_64").
bool holdsGame(const QString &quake3Path);

// The files the run-file picker offers: the folder's executable files first,
// then those matching "*.exe", "*.bat" and "*.com", each name once.
QStringList runFileCandidates(const QString &quake3Path);
// The entry to preselect: "Quake3.exe", else the first program of the family;
// -1 when there is none.
int preselectedRunFile(const QStringList &candidates);

// The subdirectories of the game folder in lower case, sorted, without
// "extras", "team arena help" and "pb".
QStringList modDirectories(const QString &quake3Path);
// A MOD is found when a subdirectory's name in lower case equals the tag.
bool hasModDirectory(const QString &quake3Path, const QString &tag);

// Copies source over target; an older copy is replaced only when the new one is
// complete. False when it failed, with the system's reason in error, and the
// older copy is then left as it was.
bool copyReplacing(const QString &source, const QString &target, QString *error = nullptr);

// Copies a large file (a map pack) into the game folder: written under a
// temporary name beside target, read by everyone, and renamed into place only
// when whole. A file (or link) at target is replaced only when replace says
// so. False with the reason when it failed; nothing is left half copied.
bool installFile(const QString &source, const QString &target, bool replace, QString *error = nullptr);

} // namespace GameFolder
