// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The known cvar names of "Cvars.dat": one entry per line, nothing trimmed,
// empty lines and duplicates kept.
class CvarCatalogue
{
public:
    // A missing or unreadable file gives an empty catalogue; nothing is reported.
    static CvarCatalogue load(const QString &path);

    const QStringList &entries() const { return m_entries; }
    // The entries sorted without regard to case, for the Variable box.
    QStringList sorted() const;

private:
    QStringList m_entries;
};
