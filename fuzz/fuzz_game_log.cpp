// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever a server's log holds, the reader keeps its bounds, and the same
// bytes fed in pieces give the same games as fed whole.
// Seeds: stats/*.log
#include "FuzzCheck.h"
#include "stats/GameLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    GameLog::Reader whole(4, 8);
    whole.feed(bytes);
    whole.finish();
    FUZZ_CHECK(whole.games().size() <= 4);
    for (const GameLog::Game &game : whole.games())
        FUZZ_CHECK(game.players.size() <= 8);
    GameLog::Reader pieces(4, 8);
    for (qsizetype i = 0; i < bytes.size(); i += 13)
        pieces.feed(bytes.sliced(i, std::min<qsizetype>(13, bytes.size() - i)));
    pieces.finish();
    FUZZ_CHECK(pieces.games().size() == whole.games().size());
    FUZZ_CHECK(pieces.lines() == whole.lines());
    for (std::size_t i = 0; i < whole.games().size(); ++i) {
        FUZZ_CHECK(pieces.games()[i].map == whole.games()[i].map);
        FUZZ_CHECK(pieces.games()[i].players.size() == whole.games()[i].players.size());
    }
    return 0;
}
