// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes, as a JPEG or a TGA levelshot, give a PNG file of a picture no
// larger than the largest taken, or a reason; libjpeg and libpng never end the
// program, and the picture is never out of proportion to the bytes.
// Seeds: maps/*.tga
#include "FuzzCheck.h"
#include "maps/LoadTGA.h"
#include "maps/MapCatalogue.h"

namespace {

quint32 bigEndian(const QByteArray &bytes, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool jpeg : {true, false}) {
        QString error;
        const std::optional<QByteArray> png = MapCatalogue::pictureAsPng(bytes, jpeg, &error);
        if (!png) {
            FUZZ_CHECK(!error.isEmpty());
            continue;
        }
        // The signature, then IHDR with the picture's width and height.
        FUZZ_CHECK(png->startsWith("\x89PNG\r\n\x1a\n") && png->size() > 24 && png->mid(12, 4) == "IHDR");
        const qint64 width = bigEndian(*png, 16);
        const qint64 height = bigEndian(*png, 20);
        FUZZ_CHECK(width >= 1 && width <= LoadTGA::kMaxSide && height >= 1 && height <= LoadTGA::kMaxSide);
        FUZZ_CHECK(width * height <= qint64(size) * (jpeg ? MapCatalogue::kPixelsPerJpegByte : 128));
    }
    return 0;
}
