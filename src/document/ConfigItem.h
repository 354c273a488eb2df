// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/BotEntry.h"
#include "document/MapEntry.h"

#include <QString>
#include <QTypeInfo>

#include <variant>

// A cvar or command row of the eight cvar sections.
class CvarRow : public PackedFields<6>
{
public:
    enum Field
    {
        SetType,
        Cvar,
        Value,
        Description,
        Help,
        Bold
    };

    CvarRow() = default;
    CvarRow(const QString &set_type, const QString &cvar, const QString &value, const QString &description,
            const QString &help, const QString &bold)
        : PackedFields<6>{set_type, cvar, value, description, help, bold}
    {
    }

    QString set_type() const { return fieldText(SetType); }
    QString cvar() const { return fieldText(Cvar); }
    QString value() const { return fieldText(Value); }
    QString description() const { return fieldText(Description); }
    QString help() const { return fieldText(Help); }
    QString bold() const { return fieldText(Bold); }

    // "//" switches a row off: kept in the document, left out of the generated config.
    bool disabled() const
    {
        const QStringView t = field(SetType);
        return t.size() == 2 && t[0] == u'/' && t[1] == u'/';
    }
    bool highlighted() const { return field(Bold) == u"bold"; }
    QString row_tooltip() const
    {
        if (disabled())
            return {};
        QString tip;
        tip.append(field(SetType)).append(u' ').append(field(Cvar)).append(u' ').append(field(Value));
        return tip;
    }
};

using BotRow = BotEntry;
using MapRow = MapEntry;

enum class RowKind
{
    Cvar,
    Bot,
    Map
};

// One row of a section; its kind is fixed by the section it belongs to.
using ConfigItem = std::variant<CvarRow, BotRow, MapRow>;

// A variant of plain texts moves by memcpy, which keeps long sections fast to grow.
Q_DECLARE_TYPEINFO(ConfigItem, Q_RELOCATABLE_TYPE);

// Asks the processor for a row's text ahead of its use. Every row's text is a
// block of its own, so a loop over a long section otherwise waits on memory.
inline void prefetchRow(const ConfigItem &item)
{
#if defined(__GNUC__)
    const QString *text = nullptr;
    switch (item.index()) {
    case 0:
        text = &std::get_if<0>(&item)->joined();
        break;
    case 1:
        text = &std::get_if<1>(&item)->joined();
        break;
    default:
        text = &std::get_if<2>(&item)->joined();
        break;
    }
    // The fields a config is made of come first; they may run into the next line.
    const char *data = reinterpret_cast<const char *>(text->constData());
    __builtin_prefetch(data);
    __builtin_prefetch(data + 64);
#else
    Q_UNUSED(item);
#endif
}

inline RowKind rowKind(const ConfigItem &item)
{
    return static_cast<RowKind>(item.index());
}
