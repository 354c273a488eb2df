// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/PackedFields.h"

// One entry of the map rotation, all plain texts in file order.
class MapEntry : public PackedFields<5>
{
public:
    // The values are the indexes given to fieldText() and follow the order in which the
    // constructor hands its texts to the base, so Timelimit is 1, the second text. A new field
    // needs the enum, the constructor and the base's count changed together.
    enum Field
    {
        MapName,
        Timelimit,
        Fraglimit,
        Capturelimit,
        Gametype
    };

    MapEntry() = default;
    MapEntry(const QString &map_name, const QString &timelimit, const QString &fraglimit,
             const QString &capturelimit, const QString &gametype)
        : PackedFields<5>{map_name, timelimit, fraglimit, capturelimit, gametype}
    {
    }

    QString map_name() const { return fieldText(MapName); }
    QString timelimit() const { return fieldText(Timelimit); }
    QString fraglimit() const { return fieldText(Fraglimit); }
    QString capturelimit() const { return fieldText(Capturelimit); }
    QString gametype() const { return fieldText(Gametype); }
};
