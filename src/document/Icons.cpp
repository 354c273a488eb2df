// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/Icons.h"

#include <QHash>

QIcon fragkitIcon(const QString &key)
{
    static QHash<QString, QIcon> cache;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QIcon(QStringLiteral(":/icons/") + key + QStringLiteral(".png")));
    return *it;
}

QString iconKeyFor(RowKind kind)
{
    switch (kind) {
    case RowKind::Cvar:
        return QStringLiteral("Icon2");
    case RowKind::Bot:
        return QStringLiteral("Icon3");
    case RowKind::Map:
        return QStringLiteral("Icon4");
    }
    return {};
}
