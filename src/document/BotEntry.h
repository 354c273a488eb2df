// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/PackedFields.h"

#include <QStringView>

#include <utility>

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

// The number the game takes for a skill of the bot editor ("Hurt Me Plenty" is
// 3); any other text stands for itself.
inline QStringView skillNumber(QStringView skill)
{
    static const std::pair<QStringView, QStringView> skills[] = {
        {u"I Can Win", u"1"}, {u"Bring It On", u"2"}, {u"Hurt Me Plenty", u"3"},
        {u"Hardcore", u"4"},  {u"Nightmare!", u"5"},
    };
    for (const auto &[name, number] : skills) {
        if (skill == name)
            return number;
    }
    return skill;
}
