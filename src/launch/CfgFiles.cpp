#include "launch/CfgFiles.h"

#include <QDir>

namespace CfgFiles {

QStringList list(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name);
}

QString fileNameFor(const QString &typed)
{
    if (typed.isEmpty() || typed.contains(u'/') || typed.contains(u'\\') || typed.contains(QChar(0)) ||
        typed.contains(QStringLiteral("..")))
        return {};
    if (typed.size() >= 4 && typed.at(typed.size() - 4) == u'.')
        return typed;
    return typed + QStringLiteral(".cfg");
}

} // namespace CfgFiles
