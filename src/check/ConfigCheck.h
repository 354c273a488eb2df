// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/Sections.h"

#include <QList>
#include <QString>
#include <QStringList>

class ConfigDocument;

// One mistake the check found in a setup.
struct CheckFinding
{
    enum class Severity
    {
        Warning, // the server runs, but not as the setup seems to mean
        Error,   // the server will not do what the setup asks
    };
    Severity severity = Severity::Warning;
    SectionId section = SectionId::CommandLine;
    int row = 0; // from 1; 0 for the tab as a whole
    QString message;
};

struct CheckInput
{
    const ConfigDocument *document = nullptr;
    // Where the scans left "Maplist.dat", "levelshots", "botnames", "scripts"
    // and where "Cvars.dat" is.
    QString programFolder;
    QString modDir = QStringLiteral("baseq3");
    // The game folder, ending with "/"; empty when unknown (the MOD directory is then not looked for).
    QString gameFolder;
    // Set when "Cvars.dat" was missing and the built-in catalogue was read instead.
    bool *usedBuiltInCatalogue = nullptr;
};

// Looks a setup over before it runs: the rotation against the scanned maps, the
// bots against the scanned bots and the free slots, the cvars against the
// catalogue and each other, the values the generated lines must carry, the
// port, the rcon password and the MOD directory. Sorted by tab and row.
QList<CheckFinding> ConfigCheck(const CheckInput &input);

// The name a finding's tab goes by: the tab caption; the Bots tab's lower list is "Bot Settings".
QString checkTabName(SectionId section);
// "DOCUMENT:TAB:ROW: error|warning: message".
QString findingLine(const QString &document, const CheckFinding &finding);
// 0 nothing found, 1 warnings only, 2 errors.
int checkExitCode(const QList<CheckFinding> &findings);

// The candidate closest to name (ignoring case), when it is close enough to be
// a slip of the keyboard; empty else.
QString nearestName(const QString &name, const QStringList &candidates);
