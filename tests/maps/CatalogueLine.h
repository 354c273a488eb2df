// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A line of "Maplist.dat": the key padded to column 24, then the value.
inline QString catalogueLine(const char *key, const QString &value)
{
    const QString k = QString::fromLatin1(key);
    return k + QString(23 - k.size(), u' ') + value;
}
