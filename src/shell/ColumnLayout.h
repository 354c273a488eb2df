// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/Sections.h"
#include "platform/SettingsStore.h"

#include <QList>
#include <QMap>
#include <QSet>

// The column widths of the ten section lists, in twips, and their 44 keys in
// the section "ColumnHeaders" of the settings file.
class ColumnLayout
{
public:
    struct Column
    {
        SectionId list;
        int number; // from 1; column 1 is the icon column
        QString key;
        double builtIn;
    };

    // Every column in the order of work: columns 1 to 4 of the eight cvar lists,
    // then columns 1 to 6 of the bot and map lists.
    static const QList<Column> &columns();
    static int columnCount(SectionId list);

    // The widest column kept, in twips: far wider than any screen, and small
    // enough that its size in pixels fits every header.
    static constexpr double kMaxWidth = 1000000;

    ColumnLayout();

    double width(SectionId list, int number) const { return m_widths.value(slot(list, number)); }
    // A width the user chose: read from the settings file, dragged, or given by a command.
    void setWidth(SectionId list, int number, double twips)
    {
        m_widths[slot(list, number)] = twips;
        m_set.insert(slot(list, number));
    }
    // Whether the column's width was chosen; until then the window fits it to its content.
    bool isSet(SectionId list, int number) const { return m_set.contains(slot(list, number)); }
    // A width fitted to the content, kept until one is chosen.
    void fit(SectionId list, int number, double twips) { m_widths[slot(list, number)] = twips; }

    // Reads every key; a width read is a chosen one. A missing key, a value that
    // is not a number, or is negative, keeps the current width; a larger one than
    // kMaxWidth becomes kMaxWidth.
    void restore(const SettingsStore &store);
    bool save(SettingsStore &store, ErrorInfo *error = nullptr) const;
    // The built-in widths, as chosen ones.
    void reset();
    // Gives the eight cvar lists the widths of the command-line list, each rounded
    // to a whole number, a half to the even neighbour.
    void makeCvarListsLikeCommandLine();

    static double roundHalfEven(double value);
    // A width as the settings file holds it: whole widths without a decimal point.
    static QString format(double twips);

private:
    static int slot(SectionId list, int number) { return int(list) * 8 + number; }
    QMap<int, double> m_widths;
    QSet<int> m_set;
};
