// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Makes .pk3 (zip) archives in a test, including the ones an attacker would:
// links, encrypted members, names that are not UTF-8, members that expand far
// beyond their archive, and members whose listed size is a lie.
struct ZipMemberOptions
{
    bool link = false;                 // a symbolic link whose target is the data
    bool encrypted = false;            // marked encrypted (the data is not really)
    std::optional<quint32> listedSize; // the size the archive claims instead of the true one
};

class ZipWriter
{
public:
    using Options = ZipMemberOptions;
    static Options link()
    {
        Options o;
        o.link = true;
        return o;
    }
    static Options encrypted()
    {
        Options o;
        o.encrypted = true;
        return o;
    }
    static Options listedAs(quint32 size)
    {
        Options o;
        o.listedSize = size;
        return o;
    }

    // A member stored as it is; the name's bytes are taken as they are.
    ZipWriter &add(const QByteArray &name, const QByteArray &data, Options options = {});
    // A member of `size` zero bytes, deflated: a few kilobytes per gigabyte.
    ZipWriter &addZeros(const QByteArray &name, qint64 size, Options options = {});

    // Writes the zip64 end records too, as an archive of more than 65,535 members must.
    ZipWriter &zip64()
    {
        m_zip64 = true;
        return *this;
    }

    QByteArray bytes() const;
    bool save(const QString &path) const;

private:
    struct Member
    {
        QByteArray name;
        QByteArray packed;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 size = 0;
        Options options;
    };
    QList<Member> m_members;
    bool m_zip64 = false;
};
