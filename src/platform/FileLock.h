// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// An exclusive lock on a file that the system drops when its process ends,
// however it ends: a kill at any moment leaves no lock behind. The file itself
// stays, empty.
class FileLock
{
public:
    enum class Mode
    {
        MakeFile,     // the lock's own file, made when missing
        ExistingFile, // a file of data: never made, opened for reading only
    };
    explicit FileLock(const QString &path, Mode mode = Mode::MakeFile);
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
    Mode m_mode;
    QString m_error;
    int m_fd = -1;
};
