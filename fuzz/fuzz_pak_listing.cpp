// SPDX-License-Identifier: GPL-3.0-or-later
// Any output of "unzip -Z" gives members with names, never negative sizes; each
// name, made a pattern, matches that name.
#include "FuzzCheck.h"
#include "maps/PakListing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const PakListing::Member &member : PakListing::parse(bytes)) {
        FUZZ_CHECK(!member.name.isEmpty());
        FUZZ_CHECK(member.size >= 0);
        FUZZ_CHECK(PakListing::matches(member.name, PakListing::literalPattern(member.name)));
        PakListing::matches(member.name, QStringLiteral("levelshots/*.*"));
        PakListing::matches(member.name, QStringLiteral("models/players/*/icon_default.tga"));
    }
    return 0;
}
