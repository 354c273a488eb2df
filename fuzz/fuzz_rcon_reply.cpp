// Any datagram is cleaned without harm: every line feed shown follows a carriage return.
#include "FuzzCheck.h"
#include "remote/Rcon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Rcon::cleanReply(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            FUZZ_CHECK(i > 0 && text[i - 1] == u'\r');
    }
    return 0;
}
