// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BuildInfo.h"

#include <QStringList>

// Hands out texts fixed at compile time; the macros must expand to string literals for
// QStringLiteral to take them.
QString homePageAddress()
{
    return QStringLiteral(FRAGKIT_HOME_PAGE);
}

QString programVersion()
{
    return QStringLiteral(FRAGKIT_VERSION);
}

QString licenseLine()
{
    return QStringLiteral("License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>");
}

QString program_version()
{
    // "6.0.0" gives "6.00"; value() yields an empty string for a part that is not there.
    const QStringList parts = QStringLiteral(FRAGKIT_VERSION).split(u'.');
    return parts.value(0) + u'.' + parts.value(1) + parts.value(2);
}

QString HomeBaseUrl()
{
    return QStringLiteral(FRAGKIT_HOME_BASE_URL);
}

QString BotDatabaseBaseUrl()
{
    return QStringLiteral(FRAGKIT_BOT_DATABASE_URL);
}
