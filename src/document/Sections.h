// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ConfigItem.h"

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>

// The ten sections of a document in their fixed order.
enum class SectionId
{
    CommandLine,
    Server,
    Network,
    Game,
    Q3Mod,
    Manual_Bots,
    Bots_Settings,
    Maps,
    pb,
    Info,
};

constexpr int kSectionCount = 10;

struct SectionInfo
{
    SectionId id;
    QLatin1StringView listName; // name of the section's list in the main window
    QLatin1StringView tabCaption;
    int tabIndex;
    QLatin1StringView code; // SectionCode: opens every row line of the file
    RowKind kind;
};

const std::array<SectionInfo, kSectionCount> &allSections();
const SectionInfo &sectionInfo(SectionId id);
std::optional<SectionId> sectionForCode(QStringView code);
std::optional<SectionId> sectionForListName(QStringView listName);

// "0001" to "0010".
inline QString SectionCode(SectionId id)
{
    return QString(sectionInfo(id).code);
}
