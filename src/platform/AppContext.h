// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Services.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QString>

// What every window of one run shares: the program folder, its settings file
// and the services that reach outside the program.
struct AppContext
{
    QString programFolder;
    SettingsStore store;
    Services services;

    AppContext(const QString &folder, Services &&s)
        : programFolder(folder)
        , store(QDir(folder).filePath(QStringLiteral("Fragkit.ini")))
        , services(std::move(s))
    {
    }

    QString path(const QString &relative) const { return QDir(programFolder).filePath(relative); }
};
