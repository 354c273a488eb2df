// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/LoadTGA.h"
#include "maps/TgaWriter.h"

#include <QTest>

#include <stb_image.h>

namespace {

// stb_image's reading of the same bytes, alpha left out; a null image when it refuses.
QImage reference(const QByteArray &file)
{
    int w = 0;
    int h = 0;
    int comp = 0;
    // Asking for 4 channels gives w * h * 4 bytes in red, green, blue, alpha order whatever the
    // file's own depth, and the offset 4 * (y * w + x) below relies on that. The file's own
    // channel count lands in comp and is not used.
    stbi_uc *rgba = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(file.constData()), int(file.size()), &w,
                                          &h, &comp, 4);
    if (!rgba)
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const stbi_uc *p = rgba + 4 * (y * w + x);
            image.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    }
    // The pixels are copied into the QImage by now, so stb_image's buffer can go. The early return
    // above has no buffer to free.
    stbi_image_free(rgba);
    return image;
}

// Compares sizes before pixels, so b.pixel() is not asked for a point outside b. An empty string
// means equal. Two null images also count as equal, so the caller has to rule out a null reference
// first.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("size %1x%2 against %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel %1,%2: %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
        }
    }
    return {};
}

} // namespace

class TstLoadTGA : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row order gets three depths, raw and run-length encoded, plus two colour-map rows: 2 *
    // (3 * 2 + 2) = 16 rows. The values must follow the order of the columns.
    void sameAsStbImage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("topFirst");
        QTest::addColumn<int>("mapLength");
        for (bool top : {false, true}) {
            const char *order = top ? "top row first" : "bottom row first";
            for (int depth : {16, 24, 32}) {
                QTest::addRow("raw %d bits, %s", depth, order) << 2 << depth << top << 0;
                QTest::addRow("rle %d bits, %s", depth, order) << 10 << depth << top << 0;
            }
            QTest::addRow("colour map, %s", order) << 1 << 8 << top << 256;
            // With 200 entries tgaPixels draws indices from 0 to 199, so no pixel points past the
            // map here; ownRules covers that case.
            QTest::addRow("rle colour map, %s", order) << 9 << 8 << top << 200;
        }
    }
    void sameAsStbImage()
    {
        TgaSpec s;
        QFETCH(int, type);
        QFETCH(int, depth);
        QFETCH(bool, topFirst);
        QFETCH(int, mapLength);
        s.type = type;
        s.depth = depth;
        s.topFirst = topFirst;
        s.mapLength = mapLength;
        // Three filler bytes sit between the header and the colour map or pixels. A decoder that
        // did not skip them would shift everything after.
        s.idLength = 3;
        // An odd width exposes wrong row padding: at 24 bits a row is 37 * 3 = 111 bytes, not a
        // multiple of 4. Packets of up to 128 pixels can also span several rows.
        s.width = 37;
        s.height = 23;
        const QByteArray file = tgaFile(s, tgaPixels(s));
        LoadTGA tga;
        QVERIFY(tga.decode(file));
        QVERIFY(tga.IsTGA());
        QCOMPARE(tga.Compressed(), type == 9 || type == 10);
        QCOMPARE(tga.Bpp(), depth);
        const QImage expected = reference(file);
        // Without this check a refusal by stb_image would surface only as a confusing size
        // difference.
        QVERIFY(!expected.isNull());
        const QString difference = firstDifference(tga.image(), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Where the format's own rules and stb_image part, the program's rules hold.
    void ownRules()
    {
        // The colour map's first index is not applied; indices past its end are black.
        TgaSpec s;
        s.type = 1;
        s.depth = 8;
        s.width = 3;
        s.height = 1;
        s.topFirst = true;
        s.mapLength = 2;
        s.firstIndex = 5;
        // The length is given because the literal starts with a zero byte, which would otherwise
        // end it at once.
        QByteArray file = tgaFile(s, QByteArray("\x00\x01\x07", 3));
        // With no id bytes the map starts right after the 18-byte header: 2 entries of 3 bytes
        // each.
        const QByteArray map = file.mid(18, 6);
        LoadTGA tga;
        QVERIFY(tga.decode(file));
        // Entries are stored blue, green, red, so the bytes are taken backwards. Index 0 picks the
        // first entry although firstIndex is 5.
        QCOMPARE(tga.image().pixel(0, 0), qRgb(uchar(map[2]), uchar(map[1]), uchar(map[0])));
        QCOMPARE(tga.image().pixel(1, 0), qRgb(uchar(map[5]), uchar(map[4]), uchar(map[3])));
        QCOMPARE(tga.image().pixel(2, 0), qRgb(0, 0, 0));
        // Alpha is dropped; bit 4 (right to left) is not looked at.
        s = TgaSpec{};
        s.depth = 32;
        s.width = 2;
        s.height = 1;
        file = tgaFile(s, QByteArray("\x01\x02\x03\x00\x04\x05\x06\xff", 8));
        // This replaces the whole descriptor byte. A decoder that honoured the bit would swap the
        // two pixels and fail below.
        file[17] = char(0x10);
        QVERIFY(tga.decode(file));
        QCOMPARE(tga.image().pixel(0, 0), qRgb(3, 2, 1));
        QCOMPARE(tga.image().pixel(1, 0), qRgb(6, 5, 4));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("file");
        TgaSpec s;
        const QByteArray good = tgaFile(s, tgaPixels(s));
        QTest::newRow("shorter than its header") << good.left(17);
        QTest::newRow("pixels cut short") << good.left(good.size() - 1);
        TgaSpec grey;
        grey.type = 3;
        grey.depth = 8;
        QTest::newRow("8 bits without a colour map") << tgaFile(grey, tgaPixels(grey));
        TgaSpec map16 = grey;
        map16.type = 1;
        map16.mapLength = 16;
        map16.mapEntryBits = 16;
        QTest::newRow("8 bits with a 16-bit colour map") << tgaFile(map16, tgaPixels(map16));
        TgaSpec bigMap = grey;
        bigMap.type = 1;
        bigMap.mapLength = 257;
        QTest::newRow("a colour map over 256 entries") << tgaFile(bigMap, tgaPixels(bigMap));
        TgaSpec cut = bigMap;
        cut.mapLength = 200;
        // The 200 entries need 600 bytes, but only 100 follow the header.
        QTest::newRow("colour map cut short") << tgaFile(cut, tgaPixels(cut)).left(18 + 100);
        QByteArray depth = good;
        depth[16] = char(15);
        QTest::newRow("15-bit pixels") << depth;
        // The header alone claims over 4 thousand million pixels, so the size must be held against
        // the data before memory is taken for it.
        QByteArray huge = good.left(18);
        huge[12] = huge[13] = huge[14] = huge[15] = char(0xFF);
        huge.append(QByteArray(64, '\x7f'));
        QTest::newRow("65535 x 65535 from a few bytes") << huge;
        // Even as 24-bit run packets, 64 bytes describe at most 16 * 128 = 2048 pixels.
        huge[2] = char(10);
        QTest::newRow("65535 x 65535 run-length encoded from a few bytes") << huge;
        QByteArray empty = good;
        empty[12] = empty[13] = char(0);
        QTest::newRow("no width") << empty;
    }
    void refusals()
    {
        QFETCH(QByteArray, file);
        LoadTGA tga;
        QVERIFY(!tga.decode(file));
        QVERIFY(tga.image().isNull());
    }

    void runLengthPastTheEndStops()
    {
        TgaSpec s;
        s.type = 10;
        s.width = 4;
        s.height = 2;
        s.topFirst = true;
        QByteArray file = tgaFile(s, QByteArray(24, '\x20'));
        // A run of 8 pixels (one packet); then a literal packet that claims 4 pixels and holds 1.
        file.truncate(18);
        // The high bit marks a run and the low seven bits hold the count less one: 0x82 gives 3
        // pixels, (0,0) to (2,0).
        file.append(char(0x82)).append("\x10\x20\x30", 3);
        // The one pixel present lands at (3,0); the other three claimed have no bytes.
        file.append(char(0x03)).append("\x40\x50\x60", 3);
        LoadTGA tga;
        QVERIFY(tga.decode(file));
        QCOMPARE(tga.image().pixel(2, 0), qRgb(0x30, 0x20, 0x10));
        QCOMPARE(tga.image().pixel(3, 0), qRgb(0x60, 0x50, 0x40));
        // Pixels the data never reached stay black and decode() still succeeds, unlike raw pixels
        // cut short, which are refused.
        QCOMPARE(tga.image().pixel(0, 1), qRgb(0, 0, 0));
    }
};

QTEST_GUILESS_MAIN(TstLoadTGA)
#include "tst_LoadTGA.moc"
