// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What Info-ZIP unzip says of a .pk3 archive: the members its listing
// ("unzip -Z -s -T") shows, and what its exit codes mean.
namespace PakListing {

struct Member
{
    QString name;      // as the listing shows it; control characters as "^X"
    qint64 size = 0;   // uncompressed, as the archive claims
    bool link = false; // a symbolic link
    bool folder = false;
    bool encrypted = false;
};

// The members of a listing; lines that are not member lines (the header, the
// summary, "Empty zipfile.") are passed over.
QList<Member> parse(const QByteArray &listing);

// Whether unzip would take a member name for a member pattern with "-C": "*"
// and "?" match any characters, "/" included, "[...]" a set, "\\" quotes the
// next character; letters in either case.
bool matches(const QString &name, const QString &pattern);

// A member name as a pattern that matches only that name.
QString literalPattern(const QString &name);

// Why unzip's exit code makes an archive unusable; nothing for 0, 1 (warnings)
// and 11 (no member matched).
QString failure(int exitCode);

} // namespace PakListing
