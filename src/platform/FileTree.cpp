// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileTree.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileTree {

namespace {

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Text when the bytes are UTF-8, else nothing.
QString textOf(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text;
}

Entry::Type typeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return Entry::Type::File;
    if (S_ISDIR(mode))
        return Entry::Type::Folder;
    if (S_ISLNK(mode))
        return Entry::Type::Link;
    return Entry::Type::Other;
}

// Calls visit(fd, name, type) for every entry of the folder open as fd but "."
// and "..", with the entry's type as the listing gives it (DT_UNKNOWN where the
// file system does not say). Takes fd over and closes it; gives 0, or the
// system's error when the folder cannot be read.
template <typename Visit> int eachName(int fd, Visit visit)
{
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int failure = errno;
        ::close(fd);
        return failure;
    }
    while (const dirent *d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            visit(fd, d->d_name, d->d_type);
    }
    ::closedir(dir);
    return 0;
}

// The same with each entry's status, links not followed; an entry gone meanwhile is passed over.
template <typename Visit> int eachEntry(int fd, Visit visit)
{
    return eachName(fd, [&visit](int folder, const char *name, unsigned char) {
        struct stat st
        {};
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            visit(folder, name, st);
    });
}

// Empties the folder open as fd, depth first. Folders that came without the
// right to enter them are opened up first: they are ours to remove. The kind
// of each entry is the one the listing gives, where the file system tells it,
// so that a file costs no look of its own.
int emptyFolder(int fd, QByteArray &failedName, int depth)
{
    if (depth > 256) {
        ::close(fd);
        return ELOOP;
    }
    int failure = 0;
    const int unreadable = eachName(fd, [&](int folder, const char *name, unsigned char type) {
        bool isFolder = type == DT_DIR;
        if (type == DT_UNKNOWN) {
            struct stat st
            {};
            if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return;
            isFolder = S_ISDIR(st.st_mode);
        }
        if (isFolder) {
            ::fchmodat(folder, name, S_IRWXU, 0);
            const int child = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                failure = failure ? failure : errno;
                failedName = name;
                return;
            }
            if (const int inner = emptyFolder(child, failedName, depth + 1); inner != 0 && failure == 0)
                failure = inner;
        }
        if (::unlinkat(folder, name, isFolder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT && failure == 0) {
            failure = errno;
            failedName = name;
        }
    });
    return unreadable ? unreadable : failure;
}

} // namespace

QList<Entry> entries(const QString &folder, bool followLink)
{
    QList<Entry> out;
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return out;
    eachEntry(fd, [&out](int, const char *name, const struct stat &st) {
        Entry entry;
        entry.rawName = QByteArray(name);
        entry.name = textOf(entry.rawName);
        entry.type = typeOf(st.st_mode);
        entry.size = qint64(st.st_size);
        out.append(entry);
    });
    std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) { return a.rawName < b.rawName; });
    return out;
}

QStringList fileNames(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue; // hidden, and "." and ".."
        bool file = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st
            {};
            file = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (file)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

bool isPlainName(const Entry &entry)
{
    if (entry.name.isEmpty() || entry.name.startsWith(u'.'))
        return false;
    return std::none_of(entry.name.cbegin(), entry.name.cend(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'/' || c == u'\\' ||
               c.category() == QChar::Other_Control;
    });
}

bool removeTree(const QString &path, QString *error)
{
    const QByteArray bytes = QFile::encodeName(path);
    struct stat st
    {};
    if (::lstat(bytes.constData(), &st) != 0)
        return errno == ENOENT;
    int failure = 0;
    QByteArray failedName;
    if (S_ISDIR(st.st_mode)) {
        ::chmod(bytes.constData(), S_IRWXU);
        const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        failure = fd < 0 ? errno : emptyFolder(fd, failedName, 0);
        if (failure == 0 && ::rmdir(bytes.constData()) != 0 && errno != ENOENT)
            failure = errno;
    } else if (::unlink(bytes.constData()) != 0 && errno != ENOENT) {
        failure = errno;
    }
    if (failure == 0)
        return true;
    if (error) {
        QString where = path;
        if (!failedName.isEmpty())
            where += QStringLiteral("/…/") + QString::fromUtf8(failedName);
        *error = where + QStringLiteral(": ") + systemError(failure);
    }
    return false;
}

} // namespace FileTree
