// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Folders as the system holds them, byte for byte: names that are not UTF-8
// text are seen and removed like any other, and a link is never followed.
// For folders whose contents came from outside (an archive).
namespace FileTree {

struct Entry
{
    enum class Type
    {
        File,
        Folder,
        Link,
        Other, // a device, a pipe, a socket
    };
    QByteArray rawName;
    QString name;            // the name as text; empty when rawName is not UTF-8 text
    Type type = Type::Other; // of the entry itself, links not followed
    qint64 size = 0;
};

// The entries of a folder in byte order; nothing when it cannot be read. A
// folder that is itself a link is read only with followLink.
QList<Entry> entries(const QString &folder, bool followLink = false);

// Unlike the rest of this namespace, for one of the program's own folders:
// the names of its files, unsorted, as QDir lists them (links to files
// followed and taken, names decoded as file names, hidden names and anything
// else left out), without a QFileInfo for each, as a levelshots folder holds
// thousands.
QStringList fileNames(const QString &folder);

// A name to take over into one of the program's folders: UTF-8 text without
// control characters, "/" or "\\", not empty and not beginning with ".".
bool isPlainName(const Entry &entry);

// Removes a file, a link or a folder with everything in it; a link inside is
// removed, never what it points at. True when nothing is left; else the
// reason, with the path that could not go, in error.
bool removeTree(const QString &path, QString *error = nullptr);

} // namespace FileTree
