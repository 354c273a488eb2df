// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSafety.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace FileSafety {

namespace {

// Opens files for reading or appending, accepting only regular ones, and replaces files by way of
// a temporary one beside them. openRegular() and openAppending() open without blocking and pass
// the descriptor to adopt(), which checks it, restores blocking mode and hands it to the QFile.
// replace() takes a Replacement through open(), writing and commit(); while its m_fd is >= 0 the
// temporary file is pending, and abandon() removes it.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return u"a folder"_s;
    if (S_ISFIFO(mode))
        return u"a FIFO"_s;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return u"a device"_s;
    if (S_ISSOCK(mode))
        return u"a socket"_s;
    return S_ISREG(mode) ? QString() : u"no regular file"_s;
}

QString systemReason(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    // write() may take only part: of 10 bytes it takes 6, data moves on by 6 and left becomes 4. A
    // call interrupted by a signal is simply repeated.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// Gives an open descriptor to the file when it is a regular file, in blocking
// mode again; closes it otherwise.
std::optional<ErrorInfo> adopt(QFile &file, int fd, QIODevice::OpenMode mode)
{
    const QString shown = QDir::toNativeSeparators(file.fileName());
    struct stat st
    {};
    // The descriptor is examined, not the path, so what is checked is what was opened even if the
    // name changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const QString kind = kindOf(st.st_mode);
        ::close(fd);
        return ErrorInfo{shown, u"This is "_s + kind + u", not a file"_s, int(QFileDevice::OpenError)};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ErrorInfo::fromFile(file, shown);
    }
    return std::nullopt;
}

} // namespace

std::optional<ErrorInfo> openRegular(QFile &file)
{
    const QString shown = QDir::toNativeSeparators(file.fileName());
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return ErrorInfo{shown, systemReason(errno), int(QFileDevice::OpenError)};
    return adopt(file, fd, QIODevice::ReadOnly);
}

QString notRegular(const QString &path)
{
    struct stat st
    {};
    // stat() follows links, so a link to a FIFO is reported as "a FIFO", and a link to nothing
    // gives the empty answer.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return kindOf(st.st_mode);
}

Replacement::Replacement(const QString &path, mode_t mode, std::optional<gid_t> group)
    : m_path(path)
    , m_mode(mode)
    , m_group(group)
{
}

Replacement::~Replacement()
{
    abandon();
}

void Replacement::abandon()
{
    if (m_fd < 0)
        return;
    // m_device does not own the descriptor, so it is closed separately. Setting m_fd to -1
    // afterwards turns a later call, such as the destructor's, into a no-op.
    m_device.close();
    ::close(m_fd);
    ::unlink(m_temp.constData());
    m_fd = -1;
}

bool Replacement::open(QString *error)
{
    auto fail = [&](int number) {
        // The error number came in by value, so the system calls in abandon() cannot overwrite it.
        abandon();
        if (error)
            *error = systemReason(number);
        return false;
    };
    const QFileInfo target(m_path);
    // For "/a/b.cfg" the template is "/a/.b.cfg.XXXXXX". Being in the same folder keeps the later
    // rename within one file system. mkstemp() fills in the X's in place, so m_temp then holds the
    // real name.
    m_temp = QFile::encodeName(QDir(target.path()).filePath(u'.' + target.fileName() + u".XXXXXX"_s));
    // mkstemp makes a new file of its own (O_EXCL): nothing already there is opened.
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0)
        return fail(errno);
    // The group is set before the mode is widened from mkstemp's 0600, so the wrong group never
    // gets access. If fchown fails, 0640 becomes 0600.
    mode_t mode = m_mode;
    if (m_group && ::fchown(m_fd, uid_t(-1), *m_group) != 0)
        mode &= ~mode_t(S_IRWXG); // the group stays ours: it gets nothing
    if (::fchmod(m_fd, mode) != 0)
        return fail(errno);
    if (!m_device.open(m_fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return fail(EBADF);
    return true;
}

bool Replacement::commit(QString *error, Durability durability)
{
    auto fail = [&](int number) {
        abandon();
        if (error)
            *error = systemReason(number);
        return false;
    };
    // Reached without a successful open(), or on a second commit().
    if (m_fd < 0)
        return fail(EBADF);
    m_device.close();
    if (durability == Durability::Synced && ::fsync(m_fd) != 0)
        return fail(errno);
    // Ownership ends here, before close(), so the destructor neither closes the number again nor
    // removes the file now in place. The failure branches below must therefore unlink the
    // temporary file themselves.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        const int number = errno;
        ::unlink(m_temp.constData());
        if (error)
            *error = systemReason(number);
        return false;
    }
    if (::rename(m_temp.constData(), QFile::encodeName(m_path).constData()) != 0) {
        const int number = errno;
        ::unlink(m_temp.constData());
        if (error)
            *error = systemReason(number);
        return false;
    }
    return true;
}

bool replace(const QString &path, const QByteArray &bytes, mode_t mode, std::optional<gid_t> group,
             QString *error, Durability durability)
{
    Replacement file(path, mode, group);
    if (!file.open(error))
        return false;
    // The reason is read before the return, where the destructor removes the partial file.
    if (!writeAll(file.fd(), bytes)) {
        if (error)
            *error = systemReason(errno ? errno : ENOSPC);
        return false;
    }
    return file.commit(error, durability);
}

std::optional<ErrorInfo> openAppending(QFile &file, mode_t mode)
{
    const QString shown = QDir::toNativeSeparators(file.fileName());
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        const int number = errno;
        // With O_NOFOLLOW, open() reports a link as the last part of the path as ELOOP.
        return ErrorInfo{shown,
                         number == ELOOP ? u"This is a link, which is not followed"_s : systemReason(number),
                         int(QFileDevice::OpenError)};
    }
    return adopt(file, fd, QIODevice::WriteOnly | QIODevice::Append);
}

bool othersMayWrite(const QString &folder)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    // Only the write bit for others counts: 0777 gives true, 0775 false.
    return (st.st_mode & S_IWOTH) != 0;
}

} // namespace FileSafety
