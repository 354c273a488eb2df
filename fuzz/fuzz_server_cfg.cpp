// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever a server config holds, what import-cfg places in the setup can
// reach the server's console unchanged: nothing that would start a second
// command, nothing a document cannot keep. What it cannot place is kept
// switched off, where nothing reads it.
// Seeds: launch/*.cfg
#include "FuzzCheck.h"
#include "FuzzDocument.h"
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/ConsoleName.h"
#include "document/ServerCfgImport.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ConfigDocument noTemplate;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const FuzzDocument<0> first;
    ConfigDocument &document = *first;
    const ServerCfgImport::Result result =
        ServerCfgImport::read(bytes, QStringLiteral("fuzz.cfg"), noTemplate, document);
    FUZZ_CHECK(result.ok);
    FUZZ_CHECK(ConsoleName::findings(document, QStringLiteral("baseq3")).isEmpty());
    // The setup is saved and read back as it is.
    QBuffer saved;
    saved.open(QIODevice::ReadWrite);
    FUZZ_CHECK(WriteConfigDocument(document, saved));
    saved.seek(0);
    const FuzzDocument<1> second;
    ConfigDocument &again = *second;
    QString error;
    FUZZ_CHECK(ReadConfigDocument(again, saved, QStringLiteral("fuzz"), error));
    FUZZ_CHECK(again.totalRows() == document.totalRows());
    return 0;
}
