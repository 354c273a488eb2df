// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/CfgFiles.h"

#include "launch/WriteServerConfig.h"

#include <QDir>

namespace CfgFiles {

namespace {

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0)) &&
           !name.contains(QStringLiteral("..")) && name != QStringLiteral(".");
}

bool isGeneratedConfig(const QString &name)
{
    return name.compare(kServerConfigFile, Qt::CaseInsensitive) == 0;
}

} // namespace

QString modFolder(const QString &quake3Path, const QString &modDir)
{
    if (quake3Path.isEmpty() || !isPlainName(modDir))
        return {};
    return quake3Path + modDir;
}

QStringList list(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    // Filtered here rather than by a name pattern, which QDir would compile
    // into a regular expression at every listing (on every switch of document).
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    names.removeIf([](const QString &name) {
        return !name.endsWith(QStringLiteral(".cfg"), Qt::CaseInsensitive) || isGeneratedConfig(name);
    });
    return names;
}

QString fileNameFor(const QString &typed)
{
    if (!isPlainName(typed))
        return {};
    const QString name =
        typed.size() >= 4 && typed.at(typed.size() - 4) == u'.' ? typed : typed + QStringLiteral(".cfg");
    return isGeneratedConfig(name) ? QString() : name;
}

} // namespace CfgFiles
