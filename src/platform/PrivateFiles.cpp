// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

// Strips group and other rights from files and works out the mode for copies. The same mask and
// helper serve a file that is already open and the files looked up by path in the program folder.
// The paths changed in that lookup can then be turned into one sentence for the user. The owner's
// bits pass through as they are, so 0644 becomes 0600 and 0755 becomes 0700.
QFileDevice::Permissions narrowed(QFileDevice::Permissions permissions)
{
    // Qt reports the owner's rights twice: as the owner's and as this user's.
    return permissions & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

bool narrow(QFileDevice &file)
{
    const QFileDevice::Permissions now = file.permissions();
    if (!(now & kOthers))
        return false;
    file.setPermissions(narrowed(now));
    return true;
}

QStringList narrowExisting(const QString &programFolder)
{
    const QDir home(programFolder);
    QStringList candidates{home.filePath(QStringLiteral("Fragkit.cfg")),
                           home.filePath(QStringLiteral("pbsv.cfg"))};
    for (const QString &folder : {QStringLiteral("Data"), QStringLiteral("configs")}) {
        const QDir documents(home.filePath(folder));
        // entryList() gives bare names, so each is joined to its folder again; a folder that does
        // not exist adds nothing.
        for (const QString &name :
             documents.entryList({QStringLiteral("*.frk")}, QDir::Files | QDir::NoSymLinks))
            candidates.append(documents.filePath(name));
    }
    QStringList done;
    for (const QString &path : candidates) {
        const QFileInfo info(path);
        // The two fixed names have not been checked for existence or links until here. isFile()
        // follows a link and a mode set by path lands on the link's target, hence the separate
        // link test. Changing a mode takes the file's owner or root, so other users' files are
        // passed over.
        if (!info.isFile() || info.isSymLink() || !(info.permissions() & kOthers) ||
            info.ownerId() != uint(::getuid()))
            continue;
        // Only a change that succeeded is reported.
        if (QFile::setPermissions(path, narrowed(info.permissions())))
            done.append(path);
    }
    return done;
}

QString narrowedNote(const QStringList &files)
{
    return files.size() == 1
               ? QStringLiteral("%1 could be read by other users; it is now for you alone.")
                     .arg(QDir::toNativeSeparators(files.first()))
               : QStringLiteral(
                     "%1 files that can hold the rcon password could be read by other users; they are "
                     "now for you alone.")
                     .arg(files.size());
}

QFileDevice::Permissions copyPermissions(const QString &folder, uint *group)
{
    struct stat st
    {};
    // For user 1000, a folder owned by 1001:1001 gives 0640 and group 1001. When stat() fails, the
    // mode falls back to private.
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 &&
        (st.st_uid != ::getuid() || st.st_gid != ::getgid())) {
        // Set in this branch alone, so a caller that needs to tell the cases apart must give it a
        // starting value.
        if (group)
            *group = uint(st.st_gid);
        return kPrivate | QFileDevice::ReadGroup;
    }
    return kPrivate;
}

} // namespace PrivateFiles
