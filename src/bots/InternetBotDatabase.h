// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/BotEntry.h"

#include <QStringList>

// The published bot collections: the index "dblist.bin" and one collection file
// per name, each headed by its ID line.
namespace InternetBotDatabase {

inline const QString kIndexName = QStringLiteral("dblist.bin");
// The collections' local copies live in a folder of their own.
inline const QString kCollectionsFolder = QStringLiteral("botdatabases");

// A name from the index that can be a file of the collections' folder: not
// empty, not "." or "..", no "/" or "\", no control character, no "¤".
bool isPlainName(QStringView name);

// The collection names of an index, in order; the ID line and names that are
// not plain are left out.
QStringList collectionNames(const QByteArray &index);

struct Collection
{
    QList<BotEntry> bots;
    int skipped = 0; // lines of fewer than five fields, or with a field the addbot line cannot carry
};

// The bots of a collection file. A field holding ";", a double quote or a line
// break would end the generated addbot line and run what follows on the server,
// so such a line is skipped like a short one.
Collection readCollection(const QByteArray &file, const QString &name);

} // namespace InternetBotDatabase
