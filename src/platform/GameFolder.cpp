#include "platform/GameFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace GameFolder {

namespace {

bool isFamilyProgram(const QString &name)
{
    static const QRegularExpression family(
        QStringLiteral("^(ioq3ded\\..+|ioquake3\\..+|quake3.*|openarena.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    return family.match(name).hasMatch();
}

QDir folderOf(const QString &quake3Path)
{
    // A path without its final separator names no folder: the file name is appended directly.
    if (!quake3Path.endsWith(u'/'))
        return QDir(QStringLiteral("/nonexistent-game-folder"));
    return QDir(quake3Path);
}

} // namespace

bool holdsGame(const QString &quake3Path)
{
    if (quake3Path.isEmpty())
        return false;
    if (QFileInfo(quake3Path + QStringLiteral("Quake3.exe")).isFile())
        return true;
    const QDir dir = folderOf(quake3Path);
    if (!dir.exists())
        return false;
    const QStringList files = dir.entryList(QDir::Files);
    return std::any_of(files.begin(), files.end(), isFamilyProgram);
}

QStringList runFileCandidates(const QString &quake3Path)
{
    const QDir dir = folderOf(quake3Path);
    QStringList result = dir.entryList(QDir::Files | QDir::Executable, QDir::Name);
    for (const char *pattern : {"*.exe", "*.bat", "*.com"}) {
        for (const QString &name : dir.entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name)) {
            if (!result.contains(name))
                result.append(name);
        }
    }
    return result;
}

int preselectedRunFile(const QStringList &candidates)
{
    const qsizetype exact = candidates.indexOf(QStringLiteral("Quake3.exe"));
    if (exact >= 0)
        return int(exact);
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (candidates[i].startsWith(QStringLiteral("ioq3ded."), Qt::CaseInsensitive))
            return int(i);
    }
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (isFamilyProgram(candidates[i]))
            return int(i);
    }
    return -1;
}

QStringList modDirectories(const QString &quake3Path)
{
    QStringList result;
    for (const QString &name : folderOf(quake3Path).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString lower = name.toLower();
        if (lower != QStringLiteral("extras") && lower != QStringLiteral("team arena help") &&
            lower != QStringLiteral("pb"))
            result.append(lower);
    }
    result.sort();
    return result;
}

bool hasModDirectory(const QString &quake3Path, const QString &tag)
{
    const QStringList dirs = folderOf(quake3Path).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return std::any_of(dirs.begin(), dirs.end(), [&](const QString &d) { return d.toLower() == tag; });
}

bool copyReplacing(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return false;
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return QFile::copy(source, target);
}

} // namespace GameFolder
