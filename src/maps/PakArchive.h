// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

struct zip;

// A .pk3 archive read in this process with libzip: its central directory, and
// the data of the members asked for. Nothing the archive names is ever created
// on disk; what is read is bounded by the size the directory declares.
class PakArchive
{
public:
    ~PakArchive();
    PakArchive(const PakArchive &) = delete;
    PakArchive &operator=(const PakArchive &) = delete;

    // Why an archive could not be opened: it cannot be read at all (a right,
    // a folder), or it is not an archive libzip can read whole.
    struct OpenError
    {
        bool unreadable = false;
        QString reason;
    };

    // How much of the archive open() checks.
    enum class Checks
    {
        Whole,     // every local header agrees with the central directory
        Directory, // the central directory alone: for a listing, many times as quick
        // Whole for an archive of at most kSmall bytes, whose headers are all
        // in the first block read; Directory for a larger one.
        WholeWhenSmall,
    };
    static constexpr qint64 kSmall = 1024 * 1024;

    // Opens a regular file, without waiting (a FIFO named like an archive is refused).
    static std::unique_ptr<PakArchive> open(const QString &path, OpenError *error, Checks checks = Checks::Whole);
    // Reads an archive held in memory (the fuzz target's way in).
    static std::unique_ptr<PakArchive> fromBytes(const QByteArray &bytes, OpenError *error);

    struct Member
    {
        QByteArray rawName;
        QString name;          // decoded as UTF-8; empty when the bytes are no UTF-8
        bool textName = false; // the raw name is valid UTF-8
        bool folder = false;
        bool special = false; // a link, a device or anything but a plain file
        bool encrypted = false;
        qint64 size = 0; // as the central directory declares it
    };

    // The size of the archive as it was opened.
    qint64 fileSize() const { return m_fileSize; }
    // Whether every local header was checked: its members may be read.
    bool checkedWhole() const { return m_checkedWhole; }
    qint64 count() const;
    Member member(qint64 index) const;

    // The member's data: exactly its declared size. Nothing, with the reason,
    // when the data is shorter or longer than declared or does not match its
    // checksum.
    // A stop flag set from another thread ends the read early, with nothing.
    std::optional<QByteArray> read(qint64 index, QString *reason, const std::atomic<bool> *stop = nullptr) const;

private:
    PakArchive(zip *archive, QByteArray buffer, qint64 fileSize);

    zip *m_archive = nullptr;
    QByteArray m_buffer; // the bytes of an archive read from memory: libzip reads them in place
    qint64 m_fileSize = 0;
    bool m_checkedWhole = true;
};
