// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/Sections.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ConfigDocument;
class ModTree;

// Edits of a document by name rather than by the row a window shows: what the
// command line and configuration management drive. Every change goes through
// the sections' own operations.
namespace DocumentEdits {

// A section a cvar can be put in, by its list name ("Q3Mod") or its tab
// caption ("MOD"), without regard to case; the bot and map sections are none.
std::optional<SectionId> cvarSectionNamed(QStringView name);
// Any section, named the same ways ("Maps", "Manual_Bots", "Bots").
std::optional<SectionId> sectionNamed(QStringView name);

struct RowPlace
{
    SectionId section = SectionId::Server;
    int position = 0; // from 1
};

// The rows of the cvar sections whose name is cvar, compared as the game
// compares names (without regard to case), in section and row order.
QList<RowPlace> findCvar(const ConfigDocument &document, QStringView cvar);

// Where a cvar the document lacks goes, and what its new row carries: the
// template document's row of that name where it has one, else Server (or the
// section given) with a plain "set" and the name as its description, as the
// cvar editor fills a new row.
struct NewCvar
{
    SectionId section = SectionId::Server;
    QString setType;
    QString description;
    QString help;
};
NewCvar placeNewCvar(const ConfigDocument &templateDocument, QStringView cvar,
                     std::optional<SectionId> section);

enum class Switch
{
    Keep,
    On,
    Off
};

struct Outcome
{
    bool changed = false;
    QString refusal; // why nothing was done; empty when it was
};

// Sets the value of the cvar's row (the first one switched on, else the
// first), or adds a row for it; value nothing keeps the present value (a
// switch alone). Refuses what the generated config could not carry as one
// command: a name with blanks or ";", a value with a double quote or a
// line break.
Outcome setCvar(ConfigDocument &document, const ConfigDocument &templateDocument, const QString &cvar,
                const std::optional<QString> &value, std::optional<SectionId> section, Switch onOff);
// Removes every row of the cvar.
Outcome unsetCvar(ConfigDocument &document, const QString &cvar);

// The gametypes of the rotation, as the map editor offers them.
const QStringList &rotationGametypes();
// The skills of a bot, as the bot editor offers them (1 to 5).
const QStringList &botSkills();

// Inserts a row at position (1 to count + 1) after checking it as the
// editors and the config check do.
Outcome insertRow(ConfigDocument &document, SectionId section, int position, const ConfigItem &row);

// The rows of a rotation or bot list that a word names: a position from 1,
// or a map or bot name (a bot's compared without colour codes, all without
// regard to case).
struct Match
{
    QList<int> positions;
    QString refusal; // a position out of range
};
Match matchRows(const ConfigDocument &document, SectionId section, const QString &word);

} // namespace DocumentEdits
