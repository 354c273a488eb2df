// SPDX-License-Identifier: GPL-3.0-or-later
// Any name gives at most one cell per character, in rising cell order, each in
// one of the nine colours.
// Seeds: none (it starts from the empty input)
#include "FuzzCheck.h"
#include "bots/ColorName.h"
#include "platform/Cp1252.h"

#include <bitset>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        Cp1252::decode(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QList<ColorName::Cell> cells = ColorName::cells(text);
    std::bitset<0x10000> inText;
    for (const QChar c : text)
        inText.set(c.unicode());
    FUZZ_CHECK(cells.size() <= text.size());
    int last = -1;
    for (const ColorName::Cell &c : cells) {
        FUZZ_CHECK(c.index > last && c.index < text.size());
        FUZZ_CHECK(inText.test(c.character.unicode()));
        last = c.index;
        const QRgb rgb = c.colour.rgb() & 0xFFFFFF;
        FUZZ_CHECK(rgb == 0xFF0000 || rgb == 0x00FF00 || rgb == 0xFFFF00 || rgb == 0x0000FF ||
                   rgb == 0x00FFFF || rgb == 0xFF00FF || rgb == 0xFFFFFF || rgb == 0x000000);
    }
    return 0;
}
