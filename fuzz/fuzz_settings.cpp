// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever the settings file holds, a key written reads back as written and
// every read respects its capacity. In memory: the store's reading and writing
// of the file's bytes, as the file-backed store does them.
// Seeds: none (it starts from the empty input)
#include "FuzzCheck.h"
#include "platform/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    FUZZ_CHECK(SettingsStore::readIn(file, QStringLiteral("Fragkit"), QStringLiteral("Quake3Path"), QString(), 100)
                   .size() <= 100);
    const QByteArray written =
        SettingsStore::writtenIn(file, QStringLiteral("Fragkit"), QStringLiteral("FuzzKey"), QStringLiteral("fuzz value"));
    FUZZ_CHECK(SettingsStore::readIn(written, QStringLiteral("fragkit"), QStringLiteral("fuzzkey"), QString(), 100) ==
               QStringLiteral("fuzz value"));
    return 0;
}
