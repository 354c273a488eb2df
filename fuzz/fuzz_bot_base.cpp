// SPDX-License-Identifier: GPL-3.0-or-later
// Any "BotBase.dat" loads to bots of five fields each; writing them and reading
// again gives the same bots. In memory: the reader takes the file as a device.
// Seeds: none (it starts from the empty input)
#include "FuzzCheck.h"
#include "bots/LocalBotDatabase.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer in(&bytes);
    FUZZ_CHECK(in.open(QIODevice::ReadOnly));
    LocalBotDatabase first;
    first.read(in, QStringLiteral("BotBase.dat"));
    QByteArray written;
    QBuffer out(&written);
    FUZZ_CHECK(out.open(QIODevice::WriteOnly));
    FUZZ_CHECK(first.write(out));
    out.close();
    QBuffer again(&written);
    FUZZ_CHECK(again.open(QIODevice::ReadOnly));
    LocalBotDatabase second;
    FUZZ_CHECK(!second.read(again, QStringLiteral("BotBase.dat")));
    FUZZ_CHECK(second.count() == first.count());
    for (int i = 0; i < first.count(); ++i)
        FUZZ_CHECK(second.bot(i) == first.bot(i));
    return 0;
}
