// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes decode to a picture of the header's size, or to none; never out of
// bounds (the sanitizers watch), never larger than the bytes could fill or
// than the largest picture taken.
// Seeds: maps/*.tga
#include "FuzzCheck.h"
#include "maps/LoadTGA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    LoadTGA tga;
    if (tga.decode(bytes)) {
        const qint64 pixels = qint64(tga.width()) * tga.height();
        FUZZ_CHECK(pixels > 0 && tga.pixels().size() == pixels);
        FUZZ_CHECK(pixels <= qint64(size) * 128);
        FUZZ_CHECK(tga.width() <= LoadTGA::kMaxSide && tga.height() <= LoadTGA::kMaxSide);
    } else {
        FUZZ_CHECK(tga.pixels().isEmpty());
    }
    return 0;
}
