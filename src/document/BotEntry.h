// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/PackedFields.h"

// One bot the server adds at start: its coloured name, character, skill name,
// team and join delay, all plain texts in the order of every file that holds them.
class BotEntry : public PackedFields<5>
{
public:
    enum Field
    {
        Name,
        Model,
        Skill,
        Team,
        Delay
    };

    BotEntry() = default;
    BotEntry(const QString &name, const QString &model, const QString &skill, const QString &team,
             const QString &delay)
        : PackedFields<5>{name, model, skill, team, delay}
    {
    }

    QString name() const { return fieldText(Name); }
    QString model() const { return fieldText(Model); }
    QString skill() const { return fieldText(Skill); }
    QString team() const { return fieldText(Team); }
    QString delay() const { return fieldText(Delay); }
};
