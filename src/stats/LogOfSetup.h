// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class ConfigDocument;

// Where the server of a setup writes its game log.
namespace GameLog {

struct SetupLog
{
    QString name; // the setup's g_log; empty when it writes none
    QString path; // the log: in the folder the server named at its last start from here, else the engine's
                  // default
};

SetupLog logOfSetup(const ConfigDocument &document, const QString &programFolder);

} // namespace GameLog
