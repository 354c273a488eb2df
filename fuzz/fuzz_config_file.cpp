// SPDX-License-Identifier: GPL-3.0-or-later
// A document file read, written and read again gives the same rows; the
// importer takes any bytes.
// Seeds: document/*.frk
#include "FuzzCheck.h"
#include "FuzzDocument.h"
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"

#include <QBuffer>

// The bytes take two separate passes. First the reader tries them, and if it accepts them, the
// document is written to memory and read into a second document for comparison by section; a
// refusal must carry the expected error text. Then the converter gets the same bytes from a fresh
// buffer, whether or not the reader took them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    const FuzzDocument<0> first;
    ConfigDocument &document = *first;
    QString error;
    if (ReadConfigDocument(document, input, QStringLiteral("input"), error)) {
        QByteArray written;
        QBuffer output(&written);
        output.open(QIODevice::WriteOnly);
        FUZZ_CHECK(WriteConfigDocument(document, output));
        output.close();
        output.open(QIODevice::ReadOnly);
        // The number must differ from the first document's: with 0 again both names would share
        // one static document, and the rows would be compared with themselves.
        const FuzzDocument<1> second;
        ConfigDocument &again = *second;
        FUZZ_CHECK(ReadConfigDocument(again, output, QStringLiteral("written"), error));
        for (const SectionInfo &s : allSections())
            FUZZ_CHECK(again.section(s.id)->rows() == document.section(s.id)->rows());
    } else {
        FUZZ_CHECK(error.startsWith(QStringLiteral("Error Can't load the configfile\n\n")));
    }

    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    QByteArray converted;
    QBuffer target(&converted);
    target.open(QIODevice::WriteOnly);
    const DocumentConversion conversion = ConvertConfigDocument(source, target);
    FUZZ_CHECK(conversion.version == 0 || converted.startsWith("[Fragkit_6]\r\n"));
    return 0;
}
