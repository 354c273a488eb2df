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
    // The same, but a missing file gives the catalogue the program carries for
    // seeding new program folders; builtIn tells when it did.
    static CvarCatalogue loadOrBuiltIn(const QString &path, bool *builtIn = nullptr);

    const QStringList &entries() const { return m_entries; }
    // The entries sorted without regard to case, for the Variable box.
    QStringList sorted() const;

private:
    QStringList m_entries;
};
