#include "platform/BuildInfo.h"

QString homePageAddress()
{
    return QStringLiteral(FRAGKIT_HOME_PAGE);
}

QString programVersion()
{
    return QStringLiteral(FRAGKIT_VERSION);
}
