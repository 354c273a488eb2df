// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/ConfigItem.h"

#include <QString>
#include <QVariant>

#include <functional>

// How the views show rows and tree nodes beside their text: the icon of a key
// ("Icon1" to "Icon4") and the font of a highlighted row. The models ask here;
// what the window draws with gives the answers (Look::install). Without it, as
// on the command line, the models give none, and need no GUI library.
namespace RowLook {

struct Look
{
    std::function<QVariant(const QString &key)> icon;
    std::function<QVariant()> boldFont;
};

void install(Look look);
QVariant icon(const QString &key);
QVariant boldFont();

} // namespace RowLook

// The icon key of a section's rows.
QString iconKeyFor(RowKind kind);
