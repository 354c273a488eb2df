// SPDX-License-Identifier: GPL-3.0-or-later
// Any bot script or bot list gives names without harm; a script's names are never empty.
// Seeds: none (it starts from the empty input)
#include "FuzzCheck.h"
#include "bots/BotModels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &name : BotModels::namesInScript(bytes))
        FUZZ_CHECK(!name.isEmpty());
    for (const QString &name : BotModels::fromBotList(bytes))
        FUZZ_CHECK(!name.contains(u'.') && !name.contains(u'\n') && !name.contains(u','));
    return 0;
}
