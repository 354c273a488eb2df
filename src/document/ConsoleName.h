// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/Sections.h"

#include <QList>
#include <QString>
#include <QStringList>

class ConfigDocument;

// What may stand in the server's console. Every name the generated config or
// the game's command line carries (maps, bot characters and names, MOD
// directories, cfg files for exec, cvars and commands, skills, teams, delays
// and limits) passes one rule here: where it enters (the scans) and where it
// leaves (the check, the generator). A name is what the game's own names are
// made of, so no second console command can ride on it: the config's rotation
// lines are run again by "vstr", which splits them at every ";", and the game's
// command line splits at every "+".
namespace ConsoleName {

enum class Kind
{
    Word,       // a word of the config: letters, digits and "_-.+~^"
    Argument,   // a word of the game's command line: a Word without "+"
    FileName,   // a cfg file for exec: a Word that may name a subfolder with "/"
    PlayerName, // a bot's name, in double quotes: blanks and colour codes too, never ";", "\\" or a quote
};

// The game keeps paths and names to 64 bytes with the end of the text.
constexpr qsizetype kMaxLength = 63;

// Why the text cannot stand in the console as a name of that kind, as the end
// of a sentence that starts with the name ("holds \";\", which would start
// another console command"); empty when it can. An empty text passes: it
// carries no command.
QString fault(QStringView text, Kind kind);

// Why a value in double quotes would break its line: a double quote or a
// control character other than tab. Empty when it would not.
QString valueFault(QStringView text);

// The text as a message shows it, in double quotes: control characters as
// \xNN, and cut after 40 characters.
QString shown(QStringView text);

struct Finding
{
    SectionId section = SectionId::CommandLine;
    int row = 0; // from 1; 0 for what is no row (the MOD directory, the cfg files)
    QString message;
};

// The same for one row of a section, at the position given (the editors ask
// before a row goes into the document).
QList<Finding> rowFindings(SectionId section, int position, const ConfigItem &row);

// rowFindings(...).isEmpty(), without making a text: for a loop over every row.
bool rowIsClean(SectionId section, const ConfigItem &row);

// Everything in the document, its MOD directory and the cfg files it execs
// that cannot reach the console unchanged: one finding per field, in section
// and row order, the MOD directory and the cfg files first. Rows switched off
// with "//" are left out of the config, and so out of this.
QList<Finding> findings(const ConfigDocument &document, const QString &modDir,
                        const QStringList &execFiles = {});

} // namespace ConsoleName
