// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GameFolder.h"

#include "platform/ErrorInfo.h"
#include "platform/FileSafety.h"
#include "platform/PrivateFiles.h"

#include "platform/Cp1252.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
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
    if (auto problem = FileSafety::openRegular(in))
        return fail(source + QStringLiteral(": ") + problem->description);
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return fail(source + QStringLiteral(": ") + in.errorString());
    // The copy can hold the rcon password: private, or readable by the group of
    // a game folder that belongs to the account the server runs as. That
    // account may have put a link where the copy goes: it is replaced, never
    // written through.
    uint group = 0;
    const bool shared =
        PrivateFiles::copyPermissions(QFileInfo(target).path(), &group) != PrivateFiles::kPrivate;
    return FileSafety::replace(target, bytes, shared ? 0640 : 0600,
                               shared ? std::optional<gid_t>(gid_t(group)) : std::nullopt, error);
}

bool installFile(const QString &source, const QString &target, bool replace, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile in(source);
    if (auto problem = FileSafety::openRegular(in))
        return fail(source + QStringLiteral(": ") + problem->description);
    const QFileInfo place(target);
    if (!replace && (place.exists() || place.isSymLink()))
        return fail(target + QStringLiteral(" is there already"));
    // Made anew, never through a link someone put at the name.
    QTemporaryFile out(place.absolutePath() + QStringLiteral("/.") + place.fileName() + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return fail(place.absolutePath() + QStringLiteral(": ") + out.errorString());
    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(qint64(1) << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(source + QStringLiteral(": ") + in.errorString());
        if (out.write(chunk) != chunk.size())
            return fail(target + QStringLiteral(": ") + out.errorString());
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return fail(target + QStringLiteral(": ") + out.errorString());
    // Game data: the server's account reads it, whoever installed it.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther);
    const QByteArray from = QFile::encodeName(out.fileName());
    const QByteArray to = QFile::encodeName(place.absoluteFilePath());
    const int renamed = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                                    replace ? 0 : RENAME_NOREPLACE);
    if (renamed != 0)
        return fail(target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    out.setAutoRemove(false);
    return true;
}

} // namespace GameFolder
