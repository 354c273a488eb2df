// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ErrorInfo.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>
#include <sys/types.h>

// Reading and writing where someone else may have put something in the way: a
// FIFO, a device or a folder where a file was meant (a read would wait for
// ever), or a link in a folder another account can write (a write would go to
// wherever it points).
namespace FileSafety {

// Opens path for reading, only when it is a regular file (or a link to one),
// without ever waiting: the reason on failure, with the file's path.
std::optional<ErrorInfo> openRegular(QFile &file);

// What the thing at path is when it is no regular file ("a FIFO", "a folder",
// "a device", "a socket"); empty when it is one or is not there.
QString notRegular(const QString &path);

// Writes bytes to a new file beside path and renames it over path: a link at
// path is replaced, never followed, and the old file stays whole until the new
// one is complete. The file gets mode exactly (whatever the umask) and, when
// group is given, that group. False, with the system's reason, when it failed.
// Durable: the new file is on the disk before it takes the old one's place; a
// file made again at every use (a generated config) may leave that to the system.
enum class Durability
{
    Synced,
    Unsynced
};
bool replace(const QString &path, const QByteArray &bytes, mode_t mode,
             std::optional<gid_t> group = std::nullopt, QString *error = nullptr,
             Durability durability = Durability::Synced);

// The same, written a piece at a time through device(): the new file beside
// path takes its place at commit(), and is removed if that never comes.
class Replacement
{
public:
    Replacement(const QString &path, mode_t mode, std::optional<gid_t> group = std::nullopt);
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    // Makes the new file; false, with the system's reason, when it cannot be made.
    bool open(QString *error = nullptr);
    // Where its bytes go (unbuffered); only after a successful open().
    QIODevice *device() { return &m_device; }
    // Its descriptor, for a caller that writes it itself.
    int fd() const { return m_fd; }
    // Puts the new file in place of path; false, with the reason, when that
    // failed (the new file is then gone and path as it was).
    bool commit(QString *error = nullptr, Durability durability = Durability::Synced);

private:
    void abandon();

    QString m_path;
    mode_t m_mode;
    std::optional<gid_t> m_group;
    QByteArray m_temp;
    int m_fd = -1;
    QFile m_device;
};

// Opens path to append to it, creating it with mode; a link at path is refused,
// never followed.
std::optional<ErrorInfo> openAppending(QFile &file, mode_t mode);

// Whether any other user may write in the folder (its mode, not its owner's
// rights), which would let them put a file of their own in place of ours.
bool othersMayWrite(const QString &folder);

} // namespace FileSafety
