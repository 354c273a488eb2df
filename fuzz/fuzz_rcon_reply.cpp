// SPDX-License-Identifier: GPL-3.0-or-later
// Any datagram is cleaned without harm: every line feed shown follows a carriage
// return. Read as a server's "getinfo" answer, it is taken only with the challenge
// echoed, and a name shown from it holds no colour code.
// Seeds: remote/*.dat
#include "FuzzCheck.h"
#include "remote/Rcon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = Rcon::cleanReply(datagram);
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        FUZZ_CHECK(i > 0 && text[i - 1] == u'\r');
    if (const auto info = Rcon::infoResponse(datagram, "1234")) {
        FUZZ_CHECK(info->value(QStringLiteral("challenge")) == QStringLiteral("1234"));
        const QString shown = Rcon::withoutColours(info->value(QStringLiteral("hostname")));
        for (qsizetype i = 0; i + 1 < shown.size(); ++i)
            FUZZ_CHECK(shown[i] != u'^');
    }
    return 0;
}
