// SPDX-License-Identifier: GPL-3.0-or-later
// Lines read and written again with CR LF read back the same; every byte
// decodes and encodes back to itself.
// Seeds: document/*.frk launch/*.cfg
// Longest input: 8192 (past the reader's first read of 4 KB)
#include "FuzzCheck.h"
#include "platform/Cp1252.h"
#include "platform/TextFile.h"

#include <QBuffer>

namespace {

QList<QByteArray> readAll(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader reader(&buffer);
    QList<QByteArray> lines;
    QByteArray line;
    while (reader.readRawLine(line))
        lines.append(line);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    FUZZ_CHECK(Cp1252::encode(Cp1252::decode(bytes)) == bytes);
    const QList<QByteArray> lines = readAll(bytes);
    QByteArray joined;
    for (const QByteArray &l : lines) {
        FUZZ_CHECK(!l.contains('\r'));
        joined.append(l).append("\r\n");
    }
    FUZZ_CHECK(readAll(joined) == lines);
    return 0;
}
