// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever JSON a template engine writes, a document read from it writes the
// same JSON back, and that JSON gives the same document again.
// Seeds: document/*.json
#include "FuzzCheck.h"
#include "FuzzDocument.h"
#include "document/ConfigDocument.h"
#include "document/DocumentJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    const FuzzDocument<0> first;
    ConfigDocument &document = *first;
    QString error;
    if (!DocumentJson::read(json, document, error))
        return 0;
    const QByteArray written = DocumentJson::write(document);
    const FuzzDocument<1> second;
    ConfigDocument &again = *second;
    FUZZ_CHECK(DocumentJson::read(written, again, error));
    FUZZ_CHECK(DocumentJson::write(again) == written);
    return 0;
}
