// SPDX-License-Identifier: GPL-3.0-or-later
// Lines read and written again with CR LF read back the same; every byte
// decodes and encodes back to itself.
// Seeds: document/*.frk launch/*.cfg
// Longest input: 8192 (past the reader's first read of 4 KB)
#include "FuzzCheck.h"
#include "platform/Cp1252.h"
#include "platform/TextFile.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    FUZZ_CHECK(Cp1252::encode(Cp1252::decode(bytes)) == bytes);

    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    LineReader reader(&input);
    QByteArray joined;
    QByteArray line;
    while (reader.readRawLine(line)) {
        FUZZ_CHECK(!line.contains('\r'));
        joined.append(line).append("\r\n");
    }

    // Read back in step with a second reading of the input, line by line.
    input.seek(0);
    LineReader first(&input);
    QBuffer written(&joined);
    written.open(QIODevice::ReadOnly);
    LineReader again(&written);
    QByteArrayView was;
    QByteArrayView is;
    while (first.readLineView(was))
        FUZZ_CHECK(again.readLineView(is) && is == was);
    FUZZ_CHECK(!again.readLineView(is));
    return 0;
}
