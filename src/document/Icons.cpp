// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/Icons.h"

#include "document/RowLook.h"

#include <QFont>
#include <QHash>

// Loads an icon from the program's resources the first time its key is asked for and keeps it for
// later calls; installRowLook() passes this lookup and a bold font to the row models.
QIcon fragkitIcon(const QString &key)
{
    static QHash<QString, QIcon> cache;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QIcon(QStringLiteral(":/icons/") + key + QStringLiteral(".png")));
    return *it;
}

void installRowLook()
{
    RowLook::install({[](const QString &key) { return QVariant(fragkitIcon(key)); }, [] {
                          QFont font;
                          font.setBold(true);
                          return QVariant(font);
                      }});
}
