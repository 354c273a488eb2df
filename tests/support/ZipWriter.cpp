// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ZipWriter.h"

#include <QFile>
#include <QtEndian>

#include <sys/stat.h>
#include <zlib.h>

namespace {

// Builds zip archives in memory, including ones whose headers deliberately disagree with their
// contents. add() and addZeros() store each member with its packed bytes, and bytes() then writes
// a local header and data per member, the central directory and the end records. Everything is
// little-endian, as the zip format demands, and goes through the two helpers here. Offsets are
// taken from the length of the output so far, so the order of the appends is part of the result.
void put16(QByteArray &out, quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 2);
}

void put32(QByteArray &out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

constexpr quint16 kDosTime = 0;
// A DOS date holds the years since 1980 from bit 9 up, the month from bit 5 and the day below: 40,
// 1 and 1. Fixed stamps keep the archives the same from run to run.
constexpr quint16 kDosDate = (40 << 9) | (1 << 5) | 1; // 2020-01-01

} // namespace

// Size and checksum describe the plain data, while packed is what lies in the archive. Three
// encrypted bytes give a size of 3 and 15 packed bytes. The data itself is not scrambled; only the
// flag and the extra header mark it.
ZipWriter &ZipWriter::add(const QByteArray &name, const QByteArray &data, Options options)
{
    Member member;
    member.name = name;
    member.options = options;
    member.size = quint32(data.size());
    member.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    // An encrypted member starts with the twelve bytes of its encryption header.
    member.packed = options.encrypted ? QByteArray(12, '\x5a') + data : data;
    m_members.append(member);
    return *this;
}

// Makes a highly compressed member without ever holding its full unpacked size: one compressed
// mebibyte is repeated, so a size of 3 MiB becomes three copies of the chunk and the tail. The
// size is worked off in whole mebibytes.
ZipWriter &ZipWriter::addZeros(const QByteArray &name, qint64 size, Options options)
{
    // One mebibyte of zeros as a deflate block of its own, ended at a byte
    // boundary with nothing carried over, so that the block can be repeated.
    constexpr qint64 kChunk = 1024 * 1024;
    const QByteArray zeros(kChunk, '\0');
    z_stream stream{};
    // The negative window size asks for raw deflate data without the zlib header and checksum,
    // which is what a zip member holds.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray chunk(int(deflateBound(&stream, kChunk)) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
    stream.avail_in = uInt(kChunk);
    stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
    stream.avail_out = uInt(chunk.size());
    deflate(&stream, Z_FULL_FLUSH);
    chunk.resize(chunk.size() - int(stream.avail_out));
    QByteArray tail(64, '\0');
    stream.next_in = nullptr;
    stream.avail_in = 0;
    stream.next_out = reinterpret_cast<Bytef *>(tail.data());
    stream.avail_out = uInt(tail.size());
    // A flushed block is not marked as the last one. Finishing with no further input yields the
    // short closing block, which must follow the final copy or an unpacker would find the stream
    // cut off.
    deflate(&stream, Z_FINISH);
    tail.resize(tail.size() - int(stream.avail_out));
    deflateEnd(&stream);

    Member member;
    member.name = name;
    member.options = options;
    member.method = 8;
    member.size = quint32(size);
    const qint64 chunks = size / kChunk;
    member.packed.reserve(chunk.size() * chunks + tail.size());
    const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(kChunk));
    uLong crc = 0;
    for (qint64 i = 0; i < chunks; ++i) {
        member.packed.append(chunk);
        // Works out the checksum of the joined data from the two parts' checksums and the second
        // part's length, so the zeros are run through crc32 only once. The starting 0 is the
        // checksum of no data.
        crc = crc32_combine(crc, chunkCrc, kChunk);
    }
    member.packed.append(tail);
    member.crc = quint32(crc);
    m_members.append(member);
    return *this;
}

QByteArray ZipWriter::bytes() const
{
    QByteArray out;
    QByteArray directory;
    for (const Member &m : m_members) {
        // Taken before the local header is written, because the directory entry must point at the
        // start of that header.
        const quint32 offset = quint32(out.size());
        // A given listedSize replaces the real size in both headers, while the checksum and packed
        // size stay true, so a test can make a member that lies about its size.
        const quint32 listed = m.options.listedSize.value_or(m.size);
        const quint16 flags = m.options.encrypted ? 1 : 0;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, m.method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, m.crc);
        put32(out, quint32(m.packed.size()));
        put32(out, listed);
        put16(out, quint16(m.name.size()));
        put16(out, 0);
        out.append(m.name);
        out.append(m.packed);

        const quint32 mode = m.options.link ? (S_IFLNK | 0777) : (S_IFREG | 0644);
        put32(directory, 0x02014b50);
        put16(directory, (3 << 8) | 30); // made on Unix, so the mode counts
        put16(directory, 20);
        put16(directory, flags);
        put16(directory, m.method);
        put16(directory, kDosTime);
        put16(directory, kDosDate);
        put32(directory, m.crc);
        put32(directory, quint32(m.packed.size()));
        put32(directory, listed);
        put16(directory, quint16(m.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        // The Unix mode sits in the upper half of the external attributes: a regular file with
        // 0644 is 0x81A4, stored as 0x81A40000. A link is told from a file by this field alone.
        put32(directory, mode << 16);
        put32(directory, offset);
        directory.append(m.name);
    }
    const quint32 directoryOffset = quint32(out.size());
    out.append(directory);
    // The plain end record has only 16 bits for the member count, so 70000 members force the zip64
    // records; m_zip64 asks for them with fewer.
    const bool zip64 = m_zip64 || m_members.size() > 0xFFFF;
    if (zip64) {
        // Remembered before the record is appended, since the locator after it has to point back
        // here.
        const quint64 recordOffset = quint64(out.size());
        auto put64 = [&out](quint64 v) {
            put32(out, quint32(v));
            put32(out, quint32(v >> 32));
        };
        put32(out, 0x06064b50); // the zip64 end of central directory record
        // The record's length without its signature and this field: two 2-byte, two 4-byte and
        // four 8-byte values make 44.
        put64(44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(quint64(m_members.size()));
        put64(quint64(m_members.size()));
        put64(quint64(directory.size()));
        put64(directoryOffset);
        put32(out, 0x07064b50); // its locator
        put32(out, 0);
        put64(recordOffset);
        put32(out, 1);
    }
    // 0xFFFF sends a reader to the zip64 record for the true count. Directory size and offset
    // below keep their real values in both cases.
    const quint16 count = zip64 ? 0xFFFF : quint16(m_members.size());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

bool ZipWriter::save(const QString &path) const
{
    QFile file(path);
    const QByteArray data = bytes();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}
