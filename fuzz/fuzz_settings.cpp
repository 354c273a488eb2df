// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever the settings file holds, a key written reads back as written and
// every read respects its capacity.
#include "FuzzCheck.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fragkit.ini"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    SettingsStore store(path);
    FUZZ_CHECK(store.read(QStringLiteral("Fragkit"), QStringLiteral("Quake3Path"), QString(), 100).size() <=
               100);
    FUZZ_CHECK(
        store.write(QStringLiteral("Fragkit"), QStringLiteral("FuzzKey"), QStringLiteral("fuzz value")));
    FUZZ_CHECK(store.read(QStringLiteral("fragkit"), QStringLiteral("fuzzkey"), QString(), 100) ==
               QStringLiteral("fuzz value"));
    return 0;
}
