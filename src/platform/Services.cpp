// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Services.h"

// Tries the desktop first and shows the box only on failure, returning whether the address was
// opened.
bool openUrlOrSay(Services &services, QWidget *parent, const QString &address)
{
    if (services.desktop->openUrl(address))
        return true;
    services.prompter->information(parent, QStringLiteral("No web browser could be started for %1.").arg(address));
    return false;
}
