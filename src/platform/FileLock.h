// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// An exclusive lock on a file that the system drops when its process ends,
// however it ends: a kill at any moment leaves no lock behind. The file itself
// stays, empty.
class FileLock
{
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    enum class Result
    {
        Acquired,
        HeldByOther,
        Unavailable, // the file cannot be made or opened; errorString() says why
    };
    // Never waits.
    Result tryLock();
    void unlock();
    QString errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};
