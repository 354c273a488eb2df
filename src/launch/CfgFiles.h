#pragma once

#include <QString>
#include <QStringList>

// The extra ".cfg" files of a MOD's folder in the game folder.
namespace CfgFiles {

// The MOD folder: the game folder followed directly by the MOD directory.
inline QString modFolder(const QString &quake3Path, const QString &modDir)
{
    return quake3Path + modDir;
}

// The names of the folder's files matching "*.cfg", sorted.
QStringList list(const QString &folder);

// The name a typed name gets: ".cfg" is appended unless the fourth character
// from the end is a dot. Empty when the name could reach outside the folder.
QString fileNameFor(const QString &typed);

} // namespace CfgFiles
