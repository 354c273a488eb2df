// SPDX-License-Identifier: GPL-3.0-or-later
// Any index lists only plain file names; any collection gives only bots whose
// fields cannot end the server's addbot line.
// Seeds: none (it starts from the empty input)
#include "FuzzCheck.h"
#include "bots/InternetBotDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &name : InternetBotDatabase::collectionNames(bytes))
        FUZZ_CHECK(InternetBotDatabase::isPlainName(name) && !name.contains(u'/'));
    for (const BotEntry &bot : InternetBotDatabase::readCollection(bytes, QStringLiteral("c.txt")).bots) {
        for (std::size_t f = 0; f < 5; ++f) {
            const QStringView field = bot.field(f);
            FUZZ_CHECK(!field.contains(u';') && !field.contains(u'"') && !field.contains(u'\n') &&
                       !field.contains(u'\r'));
        }
    }
    return 0;
}
