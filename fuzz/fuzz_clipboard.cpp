// SPDX-License-Identifier: GPL-3.0-or-later
// A pasted row holds only what a row may hold, and copies back to the same text.
// Seeds: document/*.frk
#include "FuzzCheck.h"
#include "editing/ItemClipboard.h"
#include "platform/Cp1252.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ItemClipboard::Parsed parsed = ItemClipboard::parse(text);
    if (parsed.outcome != ItemClipboard::Parsed::Outcome::Row)
        return 0;
    for (std::size_t f = 0; f < 6; ++f)
        FUZZ_CHECK(Cp1252::isStorableField(parsed.row.field(f)));
    FUZZ_CHECK(parsed.row.bold().isEmpty());
    const ItemClipboard::Parsed again = ItemClipboard::parse(ItemClipboard::toText(parsed.row));
    FUZZ_CHECK(again.outcome == ItemClipboard::Parsed::Outcome::Row && again.row == parsed.row);
    return 0;
}
