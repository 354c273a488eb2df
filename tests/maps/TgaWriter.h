// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

// Writes TGA files for the tests: any type, depth, row order and colour map,
// raw or run-length encoded with runs that cross rows.
struct TgaSpec
{
    int type = 2;
    int depth = 24;
    int width = 7;
    int height = 5;
    bool topFirst = false;
    int mapLength = 0;   // colour-map entries (for 8-bit pictures)
    int mapEntryBits = 24;
    int firstIndex = 0;
    int idLength = 0;
    quint32 seed = 1;
};

inline bool isRle(int type)
{
    return type == 9 || type == 10 || type == 11;
}

// The pixel values of the picture, each depth/8 bytes, in file order.
inline QByteArray tgaPixels(const TgaSpec &s)
{
    QRandomGenerator random(s.seed);
    const int bpp = s.depth / 8;
    QByteArray pixels;
    const int count = s.width * s.height;
    for (int i = 0; i < count; ++i) {
        // Repeat values now and then so the encoder makes runs, some across rows.
        if (i > 0 && random.bounded(3) == 0) {
            pixels.append(pixels.mid((i - 1) * bpp, bpp));
            continue;
        }
        for (int b = 0; b < bpp; ++b)
            pixels.append(char(s.depth == 8 && s.mapLength > 0 ? random.bounded(s.mapLength) : random.bounded(256)));
    }
    return pixels;
}

inline QByteArray rleEncode(const QByteArray &pixels, int bpp)
{
    QByteArray out;
    const int count = int(pixels.size() / bpp);
    int i = 0;
    auto at = [&](int k) { return pixels.mid(k * bpp, bpp); };
    while (i < count) {
        int run = 1;
        while (i + run < count && run < 128 && at(i + run) == at(i))
            ++run;
        if (run > 1) {
            out.append(char(0x80 | (run - 1)));
            out.append(at(i));
            i += run;
            continue;
        }
        int raw = 1;
        while (i + raw < count && raw < 128 && (i + raw + 1 >= count || at(i + raw) != at(i + raw + 1)))
            ++raw;
        out.append(char(raw - 1));
        out.append(pixels.mid(i * bpp, raw * bpp));
        i += raw;
    }
    return out;
}

inline QByteArray tgaFile(const TgaSpec &s, const QByteArray &pixels)
{
    QByteArray f(18, '\0');
    f[0] = char(s.idLength);
    f[1] = char(s.mapLength > 0 ? 1 : 0);
    f[2] = char(s.type);
    f[3] = char(s.firstIndex & 0xFF);
    f[4] = char(s.firstIndex >> 8);
    f[5] = char(s.mapLength & 0xFF);
    f[6] = char(s.mapLength >> 8);
    f[7] = char(s.mapLength > 0 ? s.mapEntryBits : 0);
    f[12] = char(s.width & 0xFF);
    f[13] = char(s.width >> 8);
    f[14] = char(s.height & 0xFF);
    f[15] = char(s.height >> 8);
    f[16] = char(s.depth);
    f[17] = char(s.topFirst ? 0x20 : 0);
    f.append(QByteArray(s.idLength, 'i'));
    QRandomGenerator random(s.seed + 7);
    for (int i = 0; i < s.mapLength * ((s.mapEntryBits + 7) / 8); ++i)
        f.append(char(random.bounded(256)));
    f.append(isRle(s.type) ? rleEncode(pixels, s.depth / 8) : pixels);
    return f;
}
