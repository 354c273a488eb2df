// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ColumnLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps a width for each column of the lists and carries it to and from the settings. One static
// table gives each column its list, number, settings key and built-in width, and construction,
// reset, restore and save all walk it. Restore replaces only widths whose stored text is usable,
// so the others keep the value they had before the call.
const SectionId kCvarLists[] = {SectionId::CommandLine, SectionId::Server, SectionId::Network,
                                SectionId::Game,        SectionId::Q3Mod,  SectionId::Bots_Settings,
                                SectionId::pb,          SectionId::Info};

QString prefix(SectionId list)
{
    // The PunkBuster list's keys keep their historic capitals.
    if (list == SectionId::pb)
        return QStringLiteral("PB_Colom_");
    // The spelling "Colom" is part of the stored keys: correcting it would lose the widths users
    // have saved.
    return QString(sectionInfo(list).listName) + QStringLiteral("_Colom_");
}

} // namespace

const QList<ColumnLayout::Column> &ColumnLayout::columns()
{
    // Built once, at the first call: 4 columns for 8 cvar lists and 6 for 2 others, 44 entries in
    // all.
    static const QList<Column> all = [] {
        QList<Column> list;
        const double cvarWidths[] = {350, 3000, 2500, 0};
        for (int number = 1; number <= 4; ++number) {
            for (SectionId id : kCvarLists)
                list.append({id, number, prefix(id) + QString::number(number), cvarWidths[number - 1]});
        }
        for (int number = 1; number <= 6; ++number) {
            for (SectionId id : {SectionId::Manual_Bots, SectionId::Maps})
                list.append({id, number, prefix(id) + QString::number(number), number == 1 ? 350.0 : 1000.0});
        }
        return list;
    }();
    return all;
}

int ColumnLayout::columnCount(SectionId list)
{
    // These counts must agree with the two loops in columns().
    return sectionInfo(list).kind == RowKind::Cvar ? 4 : 6;
}

ColumnLayout::ColumnLayout()
{
    for (const Column &c : columns())
        fit(c.list, c.number, c.builtIn);
}

void ColumnLayout::reset()
{
    for (const Column &c : columns())
        setWidth(c.list, c.number, c.builtIn);
}

void ColumnLayout::restore(const SettingsStore &store)
{
    for (const Column &c : columns()) {
        const QString text = store.read(SettingsStore::kColumnSection, c.key, QString(), 100);
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        // Text that is no number, a negative number, nan or inf leaves the width alone, while a
        // number that is too large is cut to kMaxWidth.
        if (ok && value >= 0 && std::isfinite(value))
            setWidth(c.list, c.number, std::min(value, kMaxWidth));
    }
}

bool ColumnLayout::save(SettingsStore &store, ErrorInfo *error) const
{
    for (const Column &c : columns()) {
        // Stops at the first failed write; the columns before it are already written.
        if (!store.write(SettingsStore::kColumnSection, c.key, format(width(c.list, c.number)), error))
            return false;
    }
    return true;
}

void ColumnLayout::makeCvarListsLikeCommandLine()
{
    for (int number = 1; number <= 4; ++number) {
        // Read before the inner loop, which also sets CommandLine itself to the rounded width.
        const double w = roundHalfEven(width(SectionId::CommandLine, number));
        for (SectionId id : kCvarLists)
            setWidth(id, number, w);
    }
}

double ColumnLayout::roundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff > 0.5)
        return lower + 1;
    if (diff < 0.5)
        return lower;
    // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

QString ColumnLayout::format(double twips)
{
    // Narrowed to float and written with at most seven significant digits, so 1234.56789 becomes
    // "1234.568". The decimal point does not depend on the locale, which lets restore read it
    // back.
    return QString::number(double(float(twips)), 'g', 7);
}
