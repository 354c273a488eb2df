// SPDX-License-Identifier: GPL-3.0-or-later
// Any reply is read as a status table or a getstatus answer without harm: a
// player's fields are whole, and an answer is taken only with its challenge.
// Seeds: remote/*.dat
#include "FuzzCheck.h"
#include "remote/ServerStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> datagrams = bytes.split('\0');
    if (const auto table = ServerStatus::parseStatus(ServerStatus::joinReplies(datagrams))) {
        for (const ServerStatus::Player &player : table->players) {
            FUZZ_CHECK(!player.name.endsWith(QLatin1Char(' ')));
            FUZZ_CHECK(!player.address.contains(QLatin1Char(' ')));
        }
    }
    if (const auto info = ServerStatus::parseStatusResponse(bytes, "1234"))
        FUZZ_CHECK(info->keys.value(QStringLiteral("challenge")) == QStringLiteral("1234"));
    return 0;
}
