// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GameFolder.h"

#include "platform/ErrorInfo.h"
#include "platform/PrivateFiles.h"

#include "platform/Cp1252.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <unistd.h>

namespace GameFolder {

namespace {

// The programs of the ioquake3 family, alone or with a suffix such as ".x86_64".
bool isFamilyName(const QString &name)
{
    static const QRegularExpression family(
        QStringLiteral("^(ioq3ded|ioquake3|quake3|openarena|openarena-server)(\\..*)?$"));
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
    // Links count as the files they point to; a name alone is not enough.
    const QStringList files = dir.entryList(QDir::Files | QDir::Executable);
    return std::any_of(files.begin(), files.end(), isFamilyName);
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
        if (isFamilyName(candidates[i]))
            return int(i);
    }
    return -1;
}

QStringList modDirectories(const QString &quake3Path)
{
    QStringList result;
    for (const QString &name : folderOf(quake3Path).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString lower = name.toLower();
        // A name the tree file cannot hold is not offered.
        if (!Cp1252::isStorableField(lower))
            continue;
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

bool copyReplacing(const QString &source, const QString &target, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile in(source);
    if (!QFileInfo(source).isFile())
        return fail(source + QStringLiteral(": no such file"));
    if (!in.open(QIODevice::ReadOnly))
        return fail(source + QStringLiteral(": ") + in.errorString());
    // The old copy is replaced only by a complete new one.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    // The copy can hold the rcon password: private, or readable by the group of
    // a game folder that belongs to the account the server runs as.
    uint group = 0;
    QFileDevice::Permissions mode = PrivateFiles::copyPermissions(QFileInfo(target).path(), &group);
    if (mode != PrivateFiles::kPrivate && ::fchown(out.handle(), uid_t(-1), gid_t(group)) != 0)
        mode = PrivateFiles::kPrivate;
    out.setPermissions(mode);
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        const QString reason = source + QStringLiteral(": ") + in.errorString();
        out.cancelWriting();
        return fail(reason);
    }
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        // Read before the cancel, which puts its own text in place.
        const QString reason = ErrorInfo::fromFailedWrite(out, target).description;
        out.cancelWriting();
        return fail(reason);
    }
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

} // namespace GameFolder
