// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/Sections.h"

using namespace Qt::StringLiterals;

// Holds the fixed table of sections, built on first use and shared by reference, and finds entries
// in it by id, file code or list name. The id lookup uses the enum value as the array index, so
// the entries must stay in the order of SectionId.
const std::array<SectionInfo, kSectionCount> &allSections()
{
    // Index, code and tab differ: Maps is entry 7, has code "0008" and sits on tab 6, because both
    // bot sections share tab 5.
    static const std::array<SectionInfo, kSectionCount> sections = {{
        {SectionId::CommandLine, "CommandLine"_L1, "Command Line"_L1, 0, "0001"_L1, RowKind::Cvar},
        {SectionId::Server, "Server"_L1, "Server"_L1, 1, "0002"_L1, RowKind::Cvar},
        {SectionId::Network, "Network"_L1, "Network"_L1, 2, "0003"_L1, RowKind::Cvar},
        {SectionId::Game, "Game"_L1, "Game"_L1, 3, "0004"_L1, RowKind::Cvar},
        {SectionId::Q3Mod, "Q3Mod"_L1, "MOD"_L1, 4, "0005"_L1, RowKind::Cvar},
        {SectionId::Manual_Bots, "Manual_Bots"_L1, "Bots"_L1, 5, "0006"_L1, RowKind::Bot},
        {SectionId::Bots_Settings, "Bots_Settings"_L1, "Bots"_L1, 5, "0007"_L1, RowKind::Cvar},
        {SectionId::Maps, "Maps"_L1, "Maps"_L1, 6, "0008"_L1, RowKind::Map},
        {SectionId::pb, "pb"_L1, "Punk Buster"_L1, 7, "0009"_L1, RowKind::Cvar},
        {SectionId::Info, "Info"_L1, "Info"_L1, 8, "0010"_L1, RowKind::Cvar},
    }};
    return sections;
}

const SectionInfo &sectionInfo(SectionId id)
{
    return allSections()[std::size_t(id)];
}

std::optional<SectionId> sectionForCode(QStringView code)
{
    // The whole code must match: "8" finds nothing, "0008" finds Maps.
    for (const SectionInfo &s : allSections()) {
        if (code == s.code)
            return s.id;
    }
    return std::nullopt;
}

std::optional<SectionId> sectionForListName(QStringView listName)
{
    // Case counts here. Captions could not serve as keys, since "Bots" belongs to two sections.
    for (const SectionInfo &s : allSections()) {
        if (listName == s.listName)
            return s.id;
    }
    return std::nullopt;
}
