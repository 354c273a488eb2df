// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The extra ".cfg" files of a MOD's folder in the game folder.
namespace CfgFiles {

// The MOD folder: the game folder followed directly by the MOD directory.
// Empty when the directory is no plain folder name (a tag holding a separator
// or ".." never becomes a path).
QString modFolder(const QString &quake3Path, const QString &modDir);

// The names of the folder's files matching "*.cfg", sorted, without the
// generated config itself (which must never run itself). Nothing for no folder.
QStringList list(const QString &folder);

// The name a typed name gets: ".cfg" is appended unless the fourth character
// from the end is a dot. Empty when the name could reach outside the folder,
// or names the generated config.
QString fileNameFor(const QString &typed);

} // namespace CfgFiles
