// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIODevice>

// A device that takes the first `capacity` bytes written to it and then no
// more: the write that crosses the limit is taken in part, as a full disk does,
// and every later one is refused.
class ShortWriteDevice : public QIODevice
{
public:
    explicit ShortWriteDevice(qint64 capacity)
        : m_capacity(capacity)
    {
        open(QIODevice::WriteOnly);
    }
    QByteArray written;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 room = m_capacity - written.size();
        if (room <= 0)
            return -1;
        const qint64 taken = qMin(room, size);
        written.append(data, taken);
        return taken;
    }

private:
    qint64 m_capacity;
};

// Makes every file this process writes end after `bytes` bytes, as a full disk
// would: the kernel takes the part of a write that fits and refuses the rest.
// Real files, the real QSaveFile and the real writers all meet it. Undone when it goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    unsigned long long m_soft;
    void (*m_handler)(int);
};
