// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/CvarCatalogue.h"

#include "platform/TextFile.h"

#include <QFile>

#include <algorithm>

// Reads names line by line into a catalogue and gives out a sorted copy on request. Choosing
// between a given path and the built-in resource happens before load, so both ways share the same
// reading.
CvarCatalogue CvarCatalogue::load(const QString &path)
{
    CvarCatalogue catalogue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return catalogue;
    LineReader reader(&file);
    QString line;
    while (reader.readLine(line))
        catalogue.m_entries.append(line);
    return catalogue;
}

CvarCatalogue CvarCatalogue::loadOrBuiltIn(const QString &path, bool *builtIn)
{
    const bool missing = !QFile::exists(path);
    if (builtIn)
        *builtIn = missing;
    return load(missing ? QStringLiteral(":/seed/Cvars.dat") : path);
}

QStringList CvarCatalogue::sorted() const
{
    QStringList list = m_entries;
    // The stable sort keeps file order among entries that differ only in case.
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return list;
}
