// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramFolder.h"

#include "platform/PrivateFiles.h"
#include "platform/SafeFile.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace ProgramFolder {

// Picks the program's folder and fills it with its first files. Choosing only looks at arguments,
// environment and existing files; it creates nothing, so seeding is the separate step that makes
// the chosen folder usable. Seeding copies the built-in resource tree file by file and stops at
// the first failure. It can be repeated, since files already in place are skipped.
std::optional<QString> homeArgument(const QStringList &arguments)
{
    const QString option = QStringLiteral("--home");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // A "--home" at the very end has no value and is passed over.
        if (a == option && i + 1 < arguments.size())
            return arguments[i + 1];
        // "--home=/x" is cut after 7 characters, leaving "/x".
        if (a.startsWith(option + u'='))
            return a.mid(option.size() + 1);
    }
    return std::nullopt;
}

QString resolve(const QStringList &arguments, const QProcessEnvironment &environment,
                const QString &executableFolder)
{
    // An empty value counts as not given, so the search goes on. A relative path is resolved
    // against the current directory.
    if (const auto home = homeArgument(arguments); home && !home->isEmpty())
        return QDir(*home).absolutePath();
    const QString env = environment.value(QStringLiteral("FRAGKIT_HOME"));
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    if (!executableFolder.isEmpty() && QFileInfo::exists(QDir(executableFolder).filePath(kSettingsFile)))
        return QDir(executableFolder).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool seed(const QString &folder, ErrorInfo *error)
{
    // Returns false so that a caller can report and leave in one statement. The number is 0
    // because mkpath() tells only success or failure.
    auto fail = [&](const QString &component, const QString &description, int number) {
        if (error)
            *error = {component, description, number};
        return false;
    };
    QDir dir(folder);
    // Must be asked before mkpath() creates the folder; a folder that was already there keeps the
    // mode its user gave it.
    const bool made = !dir.exists();
    if (!dir.mkpath(QStringLiteral(".")))
        return fail(QDir::toNativeSeparators(folder), QStringLiteral("The folder cannot be created"), 0);
    // Its documents can hold the rcon password: a folder Fragkit makes is its user's alone.
    if (made)
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!dir.mkpath(QStringLiteral("Data")))
        return fail(QDir::toNativeSeparators(dir.filePath(QStringLiteral("Data"))),
                    QStringLiteral("The folder cannot be created"), 0);

    const QString seedRoot = QStringLiteral(":/seed/");
    QDirIterator it(seedRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // ":/seed/configs/Default.frk" becomes "configs/Default.frk", so the resource tree is
        // mirrored under the folder.
        const QString relative = source.mid(seedRoot.size());
        const QString target = dir.filePath(relative);
        if (QFileInfo::exists(target))
            continue;
        // For a file at the top level path() is ".", which mkpath() accepts.
        if (!dir.mkpath(QFileInfo(relative).path()))
            return fail(QDir::toNativeSeparators(QFileInfo(target).path()),
                        QStringLiteral("The folder cannot be created"), 0);
        QFile in(source);
        // The target appears only on commit, so a copy that breaks off leaves no partial file that
        // the existence test would later take for a finished one.
        QSaveFile out(target);
        const bool opened = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
        // A template becomes the user's documents, which can hold the rcon password.
        if (opened && relative.endsWith(QStringLiteral(".frk")))
            PrivateFiles::narrow(out);
        // The order matters: nothing is written unless both files opened, and a short write is
        // never committed. Files copied earlier in the loop stay.
        if (!opened || out.write(in.readAll()) != in.size() || !commitComplete(out)) {
            if (error)
                *error = ErrorInfo::fromFailedWrite(out, QDir::toNativeSeparators(target));
            return false;
        }
    }
    return true;
}

} // namespace ProgramFolder
