// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Takes an exclusive flock without waiting and holds it for as long as the descriptor in m_fd
// stays open. tryLock() stores the descriptor only once the lock is granted, so m_fd >= 0 means
// held; unlock(), which the destructor also runs, ends the lock by closing it.
FileLock::FileLock(const QString &path, Mode mode)
    : m_path(path)
    , m_mode(mode)
{
}

FileLock::~FileLock()
{
    unlock();
}

FileLock::Result FileLock::tryLock()
{
    // A second open of the same file would conflict with the lock already held here and report
    // HeldByOther.
    if (m_fd >= 0)
        return Result::Acquired;
    // A lock of a file of data needs no right to write it, and never makes one.
    const int flags = m_mode == Mode::MakeFile ? O_RDWR | O_CREAT : O_RDONLY | O_NONBLOCK;
    const int fd = ::open(QFile::encodeName(m_path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept because close() may change errno.
        const int error = errno;
        ::close(fd);
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return error == EWOULDBLOCK ? Result::HeldByOther : Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}

void FileLock::unlock()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}
