// SPDX-License-Identifier: GPL-3.0-or-later
// Any "BotBase.dat" loads to bots of five fields each; saving them and loading
// again gives the same bots.
#include "FuzzCheck.h"
#include "bots/LocalBotDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("BotBase.dat"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    LocalBotDatabase first;
    first.load(path);
    FUZZ_CHECK(first.save(path));
    LocalBotDatabase second;
    FUZZ_CHECK(!second.load(path));
    FUZZ_CHECK(second.count() == first.count());
    for (int i = 0; i < first.count(); ++i)
        FUZZ_CHECK(second.bot(i) == first.bot(i));
    return 0;
}
