// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ConfigItem.h"

#include <QString>

// One cvar row as plain text for the system clipboard: the marker "Fragkit_5"
// and set_type, cvar, value, description and help, joined by "¤". The highlight
// is not carried.
namespace ItemClipboard {

inline const QString kMarker = QStringLiteral("Fragkit_5");

QString toText(const CvarRow &row);

struct Parsed
{
    enum class Outcome
    {
        Row,     // a row to insert
        Foreign, // a text of someone else's: ignored without a word
        Failed,  // no text, or too few fields: "Could not paste the selection"
    };
    Outcome outcome = Outcome::Failed;
    CvarRow row;
};

// Reads a clipboard text. Characters a row cannot hold are replaced: line
// breaks by a blank, characters outside Windows-1252 by "?".
Parsed parse(const QString &text);

} // namespace ItemClipboard
