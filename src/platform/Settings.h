// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SettingsStore.h"

#include <QString>

// The settings every part of the program reads, loaded once at start-up.
// Field names are the keys of "Fragkit.ini".
struct Settings
{
    QString Quake3Path;
    bool Message = true;
    bool Grid = false;
    bool Save = false;
    // The two choices of one pair: minimise on game start, or end the program.
    bool Option1 = true;
    bool Option2 = false;
    QString Access = QStringLiteral("Default");
    QString Timeout = QStringLiteral("20");
    QString Proxy;
    QString Port;
    QString Sep1 = QString(55, u'-');
    QString Sep2 = QString(40, u'-');
    QString CvarString = QStringLiteral("d");

    // Reads every key with its default and capacity. When both options read
    // "True" the second wins; when both read "False" neither is chosen.
    static Settings load(const SettingsStore &store);
    // Writes every key, in the order of the settings dialog's OK.
    bool save(SettingsStore &store, ErrorInfo *error = nullptr) const;
};

// The state of the main window: "0" normal, "1" minimised, "2" maximised.
inline const QString kWindowKey = QStringLiteral("Window");
