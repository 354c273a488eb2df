// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/RowLook.h"

namespace RowLook {

namespace {

// Holds the one Look of the process, created empty on first use; icon() and boldFont() call its
// functions and give an invalid QVariant for one that is not set.
Look &installed()
{
    static Look look;
    return look;
}

} // namespace

void install(Look look)
{
    // Views are not notified, so rows already drawn keep their look until repainted.
    installed() = std::move(look);
}

QVariant icon(const QString &key)
{
    return installed().icon ? installed().icon(key) : QVariant();
}

QVariant boldFont()
{
    return installed().boldFont ? installed().boldFont() : QVariant();
}

} // namespace RowLook

QString iconKeyFor(RowKind kind)
{
    switch (kind) {
    case RowKind::Cvar:
        return QStringLiteral("Icon2");
    case RowKind::Bot:
        return QStringLiteral("Icon3");
    case RowKind::Map:
        return QStringLiteral("Icon4");
    }
    return {};
}
