// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProcessPorts.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <cstring>

#include <dirent.h>
#include <unistd.h>

namespace ProcessPorts {

#if defined(Q_OS_LINUX)

namespace {

// Finds UDP ports by joining two views of /proc on the socket inode. The kernel's socket tables
// give inode to port, and the descriptor links of each process in the session give the inodes it
// holds. The tables are read once, before the walk over the processes, so a socket opened later is
// not found. Processes may end during the walk; what can no longer be read is skipped.
QByteArray readSmallFile(const QByteArray &path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4 * 1024 * 1024);
}

// socket inode -> local port, from /proc/net/udp and /proc/net/udp6.
QHash<quint64, quint16> udpSockets()
{
    QHash<quint64, quint16> sockets;
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        const QList<QByteArray> lines = readSmallFile(table).split('\n');
        // Starts at 1 because the first line holds the column titles.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() < 10)
                continue;
            // "local_address" is ADDRESS:PORT in hexadecimal; the inode is the tenth field.
            const QByteArray &local = fields[1];
            const qsizetype colon = local.lastIndexOf(':');
            bool portOk = false;
            bool inodeOk = false;
            // "0100007F:6D38" gives 0x6D38, port 27960. Without a colon the whole field would be
            // parsed, which the colon test below rejects.
            const uint port = local.mid(colon + 1).toUInt(&portOk, 16);
            const quint64 inode = fields[9].toULongLong(&inodeOk);
            if (colon > 0 && portOk && inodeOk && inode != 0 && port <= 65535)
                sockets.insert(inode, quint16(port));
        }
    }
    return sockets;
}

// The session of a process, from /proc/PID/stat (its fields after the name in brackets).
std::optional<qint64> sessionOf(const QByteArray &pid)
{
    const QByteArray stat = readSmallFile("/proc/" + pid + "/stat");
    // The name may itself hold blanks and brackets, so only the last ')' surely ends it. A process
    // that has gone reads as empty and ends here too.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // state, ppid, pgrp, session
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 4)
        return std::nullopt;
    bool ok = false;
    // "42 (my prog) S 1 42 40" leaves "S 1 42 40" after the bracket, so field 3 is session 40.
    const qint64 session = fields[3].toLongLong(&ok);
    return ok ? std::optional<qint64>(session) : std::nullopt;
}

} // namespace

std::optional<QSet<quint16>> udpPortsOfSession(qint64 sessionId)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return std::nullopt;
    const QHash<quint64, quint16> sockets = udpSockets();
    QSet<quint16> ports;
    while (const dirent *entry = ::readdir(proc)) {
        const QByteArray pid(entry->d_name);
        bool isPid = false;
        pid.toLongLong(&isPid);
        // Drops entries such as "self" or "net"; an unreadable session compares unequal to any
        // number, so it is dropped as well.
        if (!isPid || sessionOf(pid) != sessionId)
            continue;
        const QByteArray fdFolder = "/proc/" + pid + "/fd";
        DIR *fds = ::opendir(fdFolder.constData());
        // The descriptors of another user's process are usually closed to us; that process is left
        // out rather than failing the whole search.
        if (!fds)
            continue;
        while (const dirent *fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            char target[64] = {};
            const QByteArray link = fdFolder + '/' + fd->d_name;
            // readlink() writes no terminator: the zeroed buffer and the byte held back keep
            // target a valid C string.
            const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
            if (n <= 0 || std::strncmp(target, "socket:[", 8) != 0)
                continue;
            // "socket:[12345]" has length 14; less the 8 of the prefix and the closing bracket, 5
            // digits remain.
            const quint64 inode = QByteArray(target + 8, int(n) - 9).toULongLong();
            // TCP and Unix sockets have the same link form but are not in the table, so they drop
            // out here.
            if (const auto it = sockets.constFind(inode); it != sockets.cend())
                ports.insert(it.value());
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    // An empty set means that no port was found, unlike nullopt, which means /proc could not be
    // opened.
    return ports;
}

#else

std::optional<QSet<quint16>> udpPortsOfSession(qint64)
{
    return std::nullopt;
}

#endif

} // namespace ProcessPorts
