// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a .pk3 archive read in memory: the central directory, every
// member's checks and, for the members small enough to take, their data, which
// is exactly the declared size or refused.
// Seeds: maps/*/*/*.pk3
#include "FuzzCheck.h"
#include "maps/PakArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    PakArchive::OpenError error;
    const auto archive = PakArchive::fromBytes(bytes, &error);
    if (!archive) {
        FUZZ_CHECK(!error.reason.isEmpty());
        return 0;
    }
    const qint64 count = archive->count();
    FUZZ_CHECK(count >= 0);
    for (qint64 i = 0; i < count && i < 4096; ++i) {
        const PakArchive::Member member = archive->member(i);
        FUZZ_CHECK(member.size >= 0);
        FUZZ_CHECK(!member.textName || !member.name.isNull() || member.rawName.isEmpty());
        if (member.folder || member.special || member.encrypted || member.size > 1024 * 1024)
            continue;
        QString reason;
        const auto read = archive->read(i, &reason);
        FUZZ_CHECK(read ? read->size() == member.size : !reason.isEmpty());
    }
    return 0;
}
